/*
 * Splits a multipart/form-data body into parts, each with a name, an optional file name, a content
 * type and raw bytes. parse() asks boundaryOf() for the boundary, walks the body from one
 * delimiter to the next and hands each block between two of them to readPart(), which reads the
 * headers with the help of parameter(). No state is kept between calls, and a malformed body ends
 * in a MultipartError, so callers get all the parts or none.
 */
#include "multipart_body.h"

#include <optional>

namespace {

// A parameter of a header value, e.g. name="file"; quoted values may hold escaped quotes.
std::optional<QByteArray> parameter(const QByteArray &value, const QByteArray &key)
{
    // Parameters are looked for only after the first semicolon, so a leading token such as
    // form-data is skipped. Names are lowered before the comparison, so key must be given in lower
    // case; the value keeps its case.
    int i = 0;
    const int n = value.size();
    while (i < n) {
        const int semi = value.indexOf(';', i);
        if (semi < 0)
            return std::nullopt;
        i = semi + 1;
        while (i < n && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        const int eq = value.indexOf('=', i);
        if (eq < 0)
            return std::nullopt;
        const QByteArray k = value.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray v;
        // A quoted value runs to its unescaped closing quote, so the semicolon in a file name such
        // as "a;b.txt" does not cut it short.
        if (i < n && value[i] == '"') {
            ++i;
            while (i < n && value[i] != '"') {
                if (value[i] == '\\' && i + 1 < n)
                    ++i;
                v += value[i++];
            }
            ++i; // closing quote
        } else {
            const int end = value.indexOf(';', i);
            v = value.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? n : end;
        }
        if (k == key)
            return v;
    }
    return std::nullopt;
}

MultipartPart readPart(const QByteArray &block)
{
    const int headEnd = block.indexOf("\r\n\r\n");
    if (headEnd < 0 || headEnd > MultipartBody::kMaxPartHeadBytes)
        throw MultipartError("a part of the multipart body has no complete header block");
    MultipartPart part;
    bool named = false;
    for (const QByteArray &line : block.left(headEnd).split('\n')) {
        // Splitting at the line feed leaves a carriage return on each line but the last, whose
        // line break left(headEnd) already cut off.
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        const int colon = l.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = l.left(colon).trimmed().toLower();
        const QByteArray value = l.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            if (!value.toLower().startsWith("form-data"))
                throw MultipartError("a part of the multipart body is not form data");
            if (const auto n = parameter(value, "name")) {
                part.name = QString::fromUtf8(*n);
                named = true;
            }
            if (const auto f = parameter(value, "filename"))
                part.fileName = QString::fromUtf8(*f);
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
    // An empty name="" counts as named; only a missing name parameter is refused.
    if (!named)
        throw MultipartError("a part of the multipart body has no name");
    part.data = block.mid(headEnd + 4);
    return part;
}

} // namespace

QByteArray MultipartBody::boundaryOf(const QByteArray &contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    const auto b = parameter(contentType, "boundary");
    // RFC 2046: 1 to 70 characters.
    if (!b || b->isEmpty() || b->size() > 70)
        return {};
    return *b;
}

QList<MultipartPart> MultipartBody::parse(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        throw MultipartError("the body is not multipart/form-data with a boundary");
    const QByteArray dash = "--" + boundary;
    // The delimiter includes the line break before the dashes, so that break belongs to the
    // boundary and not to the part's data.
    const QByteArray delimiter = "\r\n" + dash;

    // With the boundary B, a body that opens with --B starts at position 3; otherwise whatever
    // precedes the first delimiter is skipped.
    int pos = 0;
    if (body.startsWith(dash)) {
        pos = dash.size();
    } else {
        const int first = body.indexOf(delimiter);
        if (first < 0)
            throw MultipartError("the multipart body has no opening boundary");
        pos = first + delimiter.size();
    }
    QList<MultipartPart> parts;
    while (true) {
        if (body.mid(pos, 2) == "--")
            return parts; // closing boundary
        // Transport padding, then the line break that ends the boundary line.
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n")
            throw MultipartError("a boundary line of the multipart body is malformed");
        pos += 2;
        const int next = body.indexOf(delimiter, pos);
        if (next < 0)
            throw MultipartError("the multipart body ends without its closing boundary");
        // Checked before the append, so 64 parts pass and the 65th is refused.
        if (parts.size() >= kMaxParts)
            throw MultipartError("the multipart body has too many parts");
        parts.append(readPart(body.mid(pos, next - pos)));
        pos = next + delimiter.size();
    }
}
