#include "core/network/parallel_json_decoder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QList>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// QJsonDocument refuses texts nested deeper than this; those take the usual way.
constexpr size_t kMaxDepth = 512;

struct ListSpan {
    qsizetype open = 0;  // offset of '['
    qsizetype close = 0; // offset of ']'
    int parent = -1;     // the enclosing list, -1 when none
    std::vector<qsizetype> commas; // its own commas, not those of what it holds
};

// Finds every list with its own commas; false when a string or a bracket does not close.
// Nothing else is checked here: the pieces and the rest are decoded by QJsonDocument.
bool scan(const QByteArray &text, std::vector<ListSpan> &lists)
{
    const char *const data = text.constData();
    const qsizetype size = text.size();
    std::vector<int> open;    // per open container: its list, or -1 for an object
    std::vector<int> nearest; // per open container: the innermost list at that depth
    for (qsizetype i = 0; i < size; ++i) {
        switch (data[i]) {
        case '"': {
            // To the closing quote: the first one not escaped by an odd run of backslashes.
            qsizetype from = i + 1;
            for (;;) {
                const void *quote = from < size ? std::memchr(data + from, '"', size_t(size - from)) : nullptr;
                if (!quote)
                    return false;
                const qsizetype at = static_cast<const char *>(quote) - data;
                qsizetype slashes = 0;
                while (at - 1 - slashes > i && data[at - 1 - slashes] == '\\')
                    ++slashes;
                if (slashes % 2 == 0) {
                    i = at;
                    break;
                }
                from = at + 1;
            }
            break;
        }
        case '[': {
            if (open.size() >= kMaxDepth)
                return false;
            const int parent = nearest.empty() ? -1 : nearest.back();
            lists.push_back(ListSpan{i, 0, parent, {}});
            open.push_back(int(lists.size()) - 1);
            nearest.push_back(open.back());
            break;
        }
        case '{':
            if (open.size() >= kMaxDepth)
                return false;
            nearest.push_back(nearest.empty() ? -1 : nearest.back());
            open.push_back(-1);
            break;
        case ',':
            if (!open.empty() && open.back() >= 0)
                lists[size_t(open.back())].commas.push_back(i);
            break;
        case ']':
            if (open.empty() || open.back() < 0)
                return false;
            lists[size_t(open.back())].close = i;
            open.pop_back();
            nearest.pop_back();
            break;
        case '}':
            if (open.empty() || open.back() >= 0)
                return false;
            open.pop_back();
            nearest.pop_back();
            break;
        default:
            break;
        }
    }
    return open.empty();
}

struct Piece {
    int list = 0; // position among the lists cut
    qsizetype from = 0;
    qsizetype to = 0; // exclusive
    QJsonArray values;
    bool ok = false;
};

QByteArray placeholderOf(int list)
{
    return "\"\\u0001list-" + QByteArray::number(list) + '"';
}

// Puts the joined lists in place of their placeholders, counting each one put; true when
// the value changed. A placeholder naming no list clears ok.
bool substitute(QJsonValue &value, const std::vector<QJsonArray> &lists, std::vector<int> &used, bool &ok)
{
    if (value.isString()) {
        static const QString prefix = QChar(1) + QStringLiteral("list-");
        const QString text = value.toString();
        if (!text.startsWith(prefix))
            return false;
        bool number = false;
        const int at = QStringView(text).mid(prefix.size()).toInt(&number);
        if (!number || at < 0 || size_t(at) >= lists.size()) {
            ok = false;
            return false;
        }
        ++used[size_t(at)];
        value = lists[size_t(at)];
        return true;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        bool changed = false;
        for (auto it = object.begin(); it != object.end() && ok; ++it) {
            QJsonValue member = it.value();
            if (substitute(member, lists, used, ok)) {
                it.value() = member;
                changed = true;
            }
        }
        if (changed)
            value = object;
        return changed;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        bool changed = false;
        for (qsizetype i = 0; i < array.size() && ok; ++i) {
            QJsonValue member = array.at(i);
            if (substitute(member, lists, used, ok)) {
                array.replace(i, member);
                changed = true;
            }
        }
        if (changed)
            value = array;
        return changed;
    }
    return false;
}

} // namespace

std::optional<QJsonDocument> ParallelJsonDecoder::decode(const QByteArray &text, qsizetype pieceBytes)
{
    pieceBytes = std::max<qsizetype>(pieceBytes, 1);
    std::vector<ListSpan> lists;
    if (!scan(text, lists))
        return std::nullopt;

    // The outermost lists long enough to be worth cutting.
    std::vector<int> cut;
    std::vector<bool> covered(lists.size(), false);
    for (size_t l = 0; l < lists.size(); ++l) {
        const ListSpan &list = lists[l];
        const bool inCut = list.parent >= 0 && covered[size_t(list.parent)];
        if (inCut) {
            covered[l] = true;
            continue;
        }
        if (list.close - list.open >= 2 * pieceBytes && !list.commas.empty()) {
            cut.push_back(int(l));
            covered[l] = true;
        }
    }
    if (cut.empty())
        return std::nullopt;

    // The text with every list cut replaced by a placeholder, and the pieces of those lists.
    QByteArray rest;
    QList<Piece> pieces;
    qsizetype at = 0;
    for (size_t c = 0; c < cut.size(); ++c) {
        const ListSpan &list = lists[size_t(cut[c])];
        rest += QByteArrayView(text).sliced(at, list.open - at);
        rest += placeholderOf(int(c));
        at = list.close + 1;
        const size_t elements = list.commas.size() + 1;
        const auto startOf = [&list](size_t e) { return e == 0 ? list.open + 1 : list.commas[e - 1] + 1; };
        size_t first = 0;
        while (first < elements) {
            size_t last = first;
            const qsizetype from = startOf(first);
            while (last + 1 < elements && (last < list.commas.size() ? list.commas[last] : list.close) - from < pieceBytes)
                ++last;
            const qsizetype to = last + 1 == elements ? list.close : list.commas[last];
            pieces.append(Piece{int(c), from, to, {}, false});
            first = last + 1;
        }
    }
    rest += QByteArrayView(text).sliced(at);

    QtConcurrent::blockingMap(pieces, [&text](Piece &piece) {
        QByteArray chunk;
        chunk.reserve(piece.to - piece.from + 2);
        chunk += '[';
        chunk += QByteArrayView(text).sliced(piece.from, piece.to - piece.from);
        chunk += ']';
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(chunk, &error);
        piece.ok = error.error == QJsonParseError::NoError && doc.isArray();
        if (piece.ok)
            piece.values = doc.array();
    });

    // Inside a list of its own, so that a document that is itself one long list,
    // now a bare placeholder, decodes too; one member or the text was not one document.
    QJsonParseError error{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + rest + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    QJsonValue root = wrapped.array().first();
    if (!root.isObject() && !root.isArray() && !root.isString())
        return std::nullopt;

    std::vector<QJsonArray> joined(cut.size());
    for (const Piece &piece : std::as_const(pieces)) {
        if (!piece.ok)
            return std::nullopt;
        QJsonArray &into = joined[size_t(piece.list)];
        if (into.isEmpty()) {
            into = piece.values;
            continue;
        }
        for (const QJsonValue &value : piece.values)
            into.append(value);
    }

    std::vector<int> used(cut.size(), 0);
    bool ok = true;
    substitute(root, joined, used, ok);
    if (!ok)
        return std::nullopt;
    // Every list exactly once: a text of the document's own that looked like a
    // placeholder would be counted too.
    for (int count : used)
        if (count != 1)
            return std::nullopt;
    if (root.isObject())
        return QJsonDocument(root.toObject());
    if (root.isArray())
        return QJsonDocument(root.toArray());
    return std::nullopt;
}
