#pragma once

#include "settings/ResourcesFolder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace tq::test {

// A fresh temporary folder standing in for the application's Resources folder
// while it lives: settings files, encoder folders and img.png go there.
class TempResources
{
public:
    TempResources() { SetResourcesFolderOverride(m_dir.path()); }
    ~TempResources() { SetResourcesFolderOverride({}); }
    TempResources(const TempResources&) = delete;
    TempResources& operator=(const TempResources&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace tq::test
