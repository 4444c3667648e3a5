#pragma once

#include <QObject>
#include <QString>

#include "app/SystemQueries.h"

#include <functional>
#include <optional>

namespace tq {

// Layer: application (tq_app); depends on settings/ResourcesFolder and the system queries.
// The application object: where the encoder lies and which language the
// interface speaks. Decided once at start-up (Event_Open) and only read later.
class App : public QObject
{
    Q_OBJECT
public:
    // The single application object, reachable from everywhere.
    static App& instance();

    QString lg;      // first two characters of the user locale
    bool fr = false; // French interface
    QString ffpath;  // absolute path of the encoder executable; empty = unset

    void Event_Open(); // encoder location, then language
    // fr from the user locale; Qt's own texts (dialogs, standard buttons) follow it.
    void getLanguage();
    QString MacVersion();
    // Kept for the design's start-up sequence, which main.cpp follows; the object needs no
    // set-up, so it does nothing.
    void Constructor() {}

    // OS-version query by four-character selector ("sys1", "sys2", "sys3",
    // "sysv"): an answer, or nothing when the query fails.
    using VersionQuery = tq::VersionQuery;
    // The user locale's text (for example "fr_FR").
    using LocaleQuery = std::function<QString()>;

    // Tests replace the platform queries; an empty function restores the default.
    static void setVersionQuery(VersionQuery query);
    static void setLocaleQuery(LocaleQuery query);
    static std::optional<qint32> queryVersion(const QString& selector);
    static QString queryLocale();

    // Back to the state before Event_Open (for tests that start up repeatedly).
    void reset();

private:
    App() = default;
};

} // namespace tq
