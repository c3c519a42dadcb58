#include "AddressCommands.h"

#include "core/address/ContactRecognizer.h"
#include "core/address/MatchAddress.h"
#include "core/address/RegionStore.h"
#include "core/common/AppRoot.h"
#include "core/common/TextWidth.h"
#include "core/storage/ConfigStore.h"
#include "core/storage/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace qsn::cli {

namespace {

using Pairs = QList<std::pair<const char*, QString>>;

// Appends s as a JSON string: runs of plain characters are copied in one go, only quotes, backslashes and control
// characters are escaped.
void appendJsonString(QString& out, QStringView s)
{
    out += QLatin1Char('"');
    qsizetype plain = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out += s.mid(plain, i - plain);
        plain = i + 1;
        switch (c) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        }
    }
    out += s.mid(plain);
    out += QLatin1Char('"');
}

// One JSON object on one line, keys in the given order.
QString jsonObject(const Pairs& pairs)
{
    QString out;
    out.reserve(256);
    out += QLatin1Char('{');
    for (const auto& [key, value] : pairs) {
        if (out.size() > 1)
            out += QLatin1Char(',');
        appendJsonString(out, QString::fromLatin1(key));
        out += QLatin1Char(':');
        appendJsonString(out, value);
    }
    out += QLatin1Char('}');
    return out;
}

// The string of a line holding one JSON string. A string without escapes is taken as it stands; others are
// decoded by the JSON reader. Nothing when the line is no JSON string.
std::optional<QString> jsonStringLine(const QString& line)
{
    const QStringView t = QStringView(line).trimmed();
    if (t.size() >= 2 && t.front() == QLatin1Char('"') && t.back() == QLatin1Char('"')) {
        const QStringView inner = t.mid(1, t.size() - 2);
        bool plain = true;
        for (const QChar c : inner) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20) {
                plain = false;
                break;
            }
        }
        if (plain)
            return inner.toString();
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + line.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1 || !doc.array().at(0).isString())
        return std::nullopt;
    return doc.array().at(0).toString();
}

struct Setup
{
    bool jsonl = false;
    bool ok = true;
};

Setup parseArgs(const QStringList& args, const QString& command, QTextStream& err)
{
    Setup s;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--jsonl")) {
            s.jsonl = true;
        } else if (a == QLatin1String("--home") && i + 1 < args.size()) {
            AppRoot::setPath(QFileInfo(args.at(++i)).absoluteFilePath());
        } else {
            err << "用法: qsnkdd-cli " << command << " [--home DIR] [--jsonl]\n";
            s.ok = false;
            return s;
        }
    }
    return s;
}

// The cores this process may run on (taskset and container limits included).
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

// Runs one text or, with --jsonl, one JSON string per line through work; a line that is not a JSON string gives
// an object with "error" and exit code 1. Lines are read in batches; the lines of a batch are shared among the
// machine's cores (work must be safe to run on several threads: the recognizer and the splitter are), and the
// results are written in the order of the lines.
int forEachText(QTextStream& in, QTextStream& out, bool jsonl, const std::function<QString(const QString&)>& work)
{
    in.setEncoding(QStringConverter::Utf8);
    out.setEncoding(QStringConverter::Utf8);
    if (!jsonl) {
        out << work(in.readAll()) << "\n";
        return 0;
    }
    constexpr qsizetype BatchLines = 2048;
    constexpr qsizetype LinesPerThread = 256; // fewer lines are not worth a thread
    const qsizetype cores = std::clamp<qsizetype>(usableCores(), 1, 4);
    int rc = 0;
    QStringList batch;
    std::vector<std::optional<QString>> results;
    const auto runBatch = [&] {
        results.assign(size_t(batch.size()), std::nullopt);
        const auto runLines = [&](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                if (const std::optional<QString> text = jsonStringLine(batch.at(i)))
                    results[size_t(i)] = work(*text);
            }
        };
        const qsizetype parts = std::clamp<qsizetype>(batch.size() / LinesPerThread, 1, cores);
        const qsizetype share = (batch.size() + parts - 1) / parts;
        std::vector<std::thread> helpers;
        for (qsizetype p = 1; p < parts; ++p)
            helpers.emplace_back(runLines, p * share, std::min(batch.size(), (p + 1) * share));
        runLines(0, std::min(batch.size(), share));
        for (std::thread& t : helpers)
            t.join();
        for (const std::optional<QString>& r : results) {
            if (r) {
                out << *r << "\n";
            } else {
                out << jsonObject({{"error", QStringLiteral("不是一个 JSON 字符串")}}) << "\n";
                rc = 1;
            }
        }
        batch.clear();
    };
    QString line;
    while (in.readLineInto(&line)) {
        if (line.trimmed().isEmpty())
            continue;
        batch << line;
        if (batch.size() >= BatchLines)
            runBatch();
    }
    if (!batch.isEmpty())
        runBatch();
    return rc;
}

int withStdin(const std::function<int(QTextStream&)>& run)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QTextStream in(&input);
    return run(in);
}

} // namespace

int recognizeCommand(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    const Setup setup = parseArgs(args, QStringLiteral("recognize"), err);
    if (!setup.ok)
        return 2;
    RecognizeOptions options;
    QList<TextRewrite> rewrites;
    const QString conn = QStringLiteral("cli-recognize");
    if (auto db = Database::openMain(conn)) {
        const RegionStore regions(conn);
        options.regions = regions.loadIndex();
        rewrites = regions.loadReplacements();
        const ConfigStore config(conn, conn);
        options.aheadText = config.getConfigByname(QStringLiteral("MatchAHead")).trimmed();
        options.containProvinceCity =
            config.getConfigByname(QStringLiteral("checkContainSS")) == QLatin1String("checked");
    } else {
        err << "数据库打开失败，不用省市表识别: " << db.error() << "\n";
    }
    Database::close(conn);
    const ContactRecognizer recognizer(std::move(options));
    // The paste's limit holds here too: the recognizer's work grows faster than the text.
    const auto tooLong = [](const QString& text) { return textWidth(text) > ContactRecognizer::maxTextWidth; };
    const auto recognize = [&](const QString& text) {
        if (tooLong(text))
            return jsonObject({{"error", ContactRecognizer::TooLongText}});
        const ContactFields f = recognizer.recognizeText(text, rewrites).fields;
        return jsonObject({{"company", f.company},
                           {"name", f.name},
                           {"phone", f.phone},
                           {"mobile", f.mobile},
                           {"zip", f.zip},
                           {"country", f.country},
                           {"province", f.province},
                           {"city", f.city},
                           {"district", f.district},
                           {"address", f.address},
                           {"remark", f.remark},
                           {"destination", f.destination}});
    };
    if (!setup.jsonl) {
        in.setEncoding(QStringConverter::Utf8);
        out.setEncoding(QStringConverter::Utf8);
        const QString text = in.readAll();
        if (tooLong(text)) {
            err << ContactRecognizer::TooLongText << "（一次最多 " << ContactRecognizer::maxTextWidth
                << " 个字符宽，汉字算两个）\n";
            return 1;
        }
        out << recognize(text) << "\n";
        return 0;
    }
    // One line too long gives an object with "error" and exit code 1, as a line that is not a JSON string does.
    std::atomic<bool> anyTooLong{false};
    const int rc = forEachText(in, out, true, [&](const QString& text) {
        anyTooLong = anyTooLong || tooLong(text);
        return recognize(text);
    });
    return anyTooLong ? 1 : rc;
}

int recognizeCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return withStdin([&](QTextStream& in) { return recognizeCommand(args, in, out, err); });
}

int splitAddressCommand(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    const Setup setup = parseArgs(args, QStringLiteral("split-address"), err);
    if (!setup.ok)
        return 2;
    return forEachText(in, out, setup.jsonl, [](const QString& text) {
        // The splitter wants a separator in front of the province.
        const QString region = MatchAddress::ExtractRegionText(QLatin1Char(':') + text.trimmed());
        const MatchAddress::Region r = MatchAddress::SplitRegion(region);
        return jsonObject({{"region", region}, {"province", r.province}, {"city", r.city}, {"district", r.district}});
    });
}

int splitAddressCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return withStdin([&](QTextStream& in) { return splitAddressCommand(args, in, out, err); });
}

} // namespace qsn::cli
