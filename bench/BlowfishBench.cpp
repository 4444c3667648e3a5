// Our Blowfish against OpenSSL's, side by side in one run: 1 MiB buffers in ECB and CBC,
// both directions, and the key schedule with a 72-byte key. Each case is repeated and the
// repetitions of all cases are interleaved at random, so that a busy machine slows both
// sides alike; the summary compares the medians.

#include "cipher/Blowfish.h"

#include <openssl/blowfish.h>

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr qsizetype BufferSize = 1 << 20;
constexpr const char* IVHex = "0123456789ABCDEF";

// IVHex as bytes, for OpenSSL's CBC calls (IVHex has upper-case digits only).
constexpr std::array<unsigned char, 8> IVBytes = [] {
    const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::array<unsigned char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(nibble(IVHex[2 * i]) * 16 + nibble(IVHex[2 * i + 1]));
    }
    return bytes;
}();

QByteArray RandomBytes(qsizetype length, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(length, '\0');
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), length / 4);
    return bytes;
}

const QByteArray& Key72()
{
    static const QByteArray key = RandomBytes(72, 1);
    return key;
}

// The plaintext ends in a zero byte, so that our decryption never strips it as padding
// and every decryption works on the same 1 MiB.
const QByteArray& Plain()
{
    static const QByteArray plain = [] {
        QByteArray bytes = RandomBytes(BufferSize, 2);
        bytes.back() = '\0';
        return bytes;
    }();
    return plain;
}

tq::Blowfish OurCipher(int mode)
{
    tq::Blowfish bf;
    bf.Key(Key72());
    bf.Mode = mode;
    bf.SetIVHex(QString::fromLatin1(IVHex));
    return bf;
}

BF_KEY OpenSslKey()
{
    BF_KEY key;
    BF_set_key(&key, int(Key72().size()), reinterpret_cast<const unsigned char*>(Key72().data()));
    return key;
}

QByteArray OurCiphertext(int mode)
{
    QByteArray buffer = Plain();
    OurCipher(mode).Encrypt(buffer);
    return buffer;
}

unsigned char* Bytes(QByteArray& buffer)
{
    return reinterpret_cast<unsigned char*>(buffer.data());
}

void OpenSslEcb(const BF_KEY& key, QByteArray& buffer, int direction)
{
    unsigned char* bytes = Bytes(buffer);
    for (qsizetype at = 0; at < buffer.size(); at += 8) {
        BF_ecb_encrypt(bytes + at, bytes + at, &key, direction);
    }
}

void Processed(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * BufferSize);
}

// Runs step on the buffer in place once per iteration. The buffer starts as a copy of start;
// with Refill, start is copied into it again before every step, so that every step works on
// the same bytes.
template <bool Refill, class Step>
void InPlace(benchmark::State& state, const QByteArray& start, Step&& step)
{
    QByteArray buffer = start;
    for (auto _ : state) {
        if constexpr (Refill) {
            std::memcpy(buffer.data(), start.constData(), BufferSize);
        }
        step(buffer);
        benchmark::ClobberMemory();
    }
    Processed(state);
}

template <int Mode> void OursEncrypt(benchmark::State& state)
{
    tq::Blowfish bf = OurCipher(Mode);
    InPlace<false>(state, Plain(), [&](QByteArray& buffer) { bf.Encrypt(buffer); });
}

// Both sides decrypt a fresh copy of the same ciphertext in place each time.
template <int Mode> void OursDecrypt(benchmark::State& state)
{
    tq::Blowfish bf = OurCipher(Mode);
    InPlace<true>(state, OurCiphertext(Mode), [&](QByteArray& buffer) { bf.Decrypt(buffer); });
}

void OpenSslEcbEncrypt(benchmark::State& state)
{
    const BF_KEY key = OpenSslKey();
    InPlace<false>(state, Plain(),
                   [&](QByteArray& buffer) { OpenSslEcb(key, buffer, BF_ENCRYPT); });
}

void OpenSslEcbDecrypt(benchmark::State& state)
{
    const BF_KEY key = OpenSslKey();
    InPlace<true>(state, OurCiphertext(tq::Blowfish::ModeECB),
                  [&](QByteArray& buffer) { OpenSslEcb(key, buffer, BF_DECRYPT); });
}

void OpenSslCbcEncrypt(benchmark::State& state)
{
    const BF_KEY key = OpenSslKey();
    unsigned char iv[8];
    std::memcpy(iv, IVBytes.data(), sizeof iv);
    InPlace<false>(state, Plain(), [&](QByteArray& buffer) {
        BF_cbc_encrypt(Bytes(buffer), Bytes(buffer), long(buffer.size()), &key, iv, BF_ENCRYPT);
    });
}

void OpenSslCbcDecrypt(benchmark::State& state)
{
    const BF_KEY key = OpenSslKey();
    unsigned char iv[8];
    InPlace<true>(state, OurCiphertext(tq::Blowfish::ModeCBC), [&](QByteArray& buffer) {
        std::memcpy(iv, IVBytes.data(), sizeof iv);
        BF_cbc_encrypt(Bytes(buffer), Bytes(buffer), long(buffer.size()), &key, iv, BF_DECRYPT);
    });
}

void OursKeySetup(benchmark::State& state)
{
    tq::Blowfish bf;
    for (auto _ : state) {
        bf.Key(Key72());
        benchmark::DoNotOptimize(bf.S);
    }
    state.SetItemsProcessed(state.iterations());
}

void OpenSslKeySetup(benchmark::State& state)
{
    BF_KEY key;
    for (auto _ : state) {
        BF_set_key(&key, int(Key72().size()),
                   reinterpret_cast<const unsigned char*>(Key72().data()));
        benchmark::DoNotOptimize(key);
    }
    state.SetItemsProcessed(state.iterations());
}

struct Case
{
    const char* name;
    void (*ours)(benchmark::State&);
    void (*openSsl)(benchmark::State&);
    bool bytes;    // throughput in MiB/s, otherwise in keys/s
    double target; // least acceptable ratio ours / OpenSSL
};

const Case Cases[] = {
    {"ECB encrypt", OursEncrypt<tq::Blowfish::ModeECB>, OpenSslEcbEncrypt, true, 0.0},
    {"ECB decrypt", OursDecrypt<tq::Blowfish::ModeECB>, OpenSslEcbDecrypt, true, 1.0},
    {"CBC encrypt", OursEncrypt<tq::Blowfish::ModeCBC>, OpenSslCbcEncrypt, true, 0.9},
    {"CBC decrypt", OursDecrypt<tq::Blowfish::ModeCBC>, OpenSslCbcDecrypt, true, 1.0},
    // No slower than 1.1 times OpenSSL's time.
    {"key setup (72-byte key)", OursKeySetup, OpenSslKeySetup, false, 1.0 / 1.1},
};

// Passes everything on to the console and keeps the median time of each benchmark.
class MedianCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    std::map<std::string, double> medians; // microseconds per iteration
};

std::string Name(const Case& c, const char* side)
{
    return std::string(c.name) + "/" + side;
}

void PrintSummary(const MedianCollector& collector)
{
    std::printf("\n%-24s %15s %15s %8s %9s\n", "Blowfish (medians)", "ours", "OpenSSL", "ratio",
                "target");
    for (const Case& c : Cases) {
        const auto ours = collector.medians.find(Name(c, "ours"));
        const auto openSsl = collector.medians.find(Name(c, "OpenSSL"));
        if (ours == collector.medians.end() || openSsl == collector.medians.end()) {
            continue;
        }
        // Work per iteration over seconds per iteration.
        const double work = c.bytes ? double(BufferSize) / (1 << 20) : 1.0;
        const double oursRate = work / (ours->second * 1e-6);
        const double openSslRate = work / (openSsl->second * 1e-6);
        const double ratio = oursRate / openSslRate;
        const char* unit = c.bytes ? "MiB/s" : "keys/s";
        char target[32] = "-";
        if (c.target > 0) {
            std::snprintf(target, sizeof target, ">= %.3f", c.target);
        }
        std::printf("%-24s %8.1f %-6s %8.1f %-6s %8.3f %9s%s\n", c.name, oursRate, unit,
                    openSslRate, unit, ratio, target, ratio >= c.target ? "" : "  MISSED");
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (const Case& c : Cases) {
        for (const auto& [side, function] :
             {std::pair{"ours", c.ours}, std::pair{"OpenSSL", c.openSsl}}) {
            benchmark::RegisterBenchmark(Name(c, side).c_str(), function)
                ->Unit(benchmark::kMicrosecond);
        }
    }

    // Defaults that command-line flags may still override.
    std::vector<char*> args(argv, argv + argc);
    std::string defaults[] = {
        "--benchmark_repetitions=7", "--benchmark_display_aggregates_only=true",
        "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.3"};
    for (auto it = std::rbegin(defaults); it != std::rend(defaults); ++it) {
        args.insert(args.begin() + 1, it->data());
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    PrintSummary(collector);
    return 0;
}
