#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <optional>

// Decodes a large JSON object or list on several threads: each long list in it
// (a stock summary holds every batch of the store in one) is cut at its own
// commas and the pieces are decoded on the pool's threads, then joined. The
// result is what QJsonDocument::fromJson gives for the same text.
//
// Nothing when the text holds no list long enough to cut, or is not valid
// JSON: the caller then decodes it the usual way, which also names the fault.
class ParallelJsonDecoder {
public:
    // A list is cut when it spans at least twice pieceBytes; each piece holds
    // about pieceBytes of it.
    static std::optional<QJsonDocument> decode(const QByteArray &text, qsizetype pieceBytes = qsizetype(1) << 20);
};
