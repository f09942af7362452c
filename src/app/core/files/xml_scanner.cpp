/*
 * Turns XML from a chunked byte source into a stream of start tags, end tags and text, without
 * building a tree. next() drives this: it works from m_pos in m_buffer, and where markup is cut by
 * the end of the buffer it calls fill() and scans that markup again from its '<'. Names, texts and
 * attribute values are views into m_buffer or into reused storage, so a caller must use or copy
 * them before it reads on. plainElement() and plainStartTag() are shortcuts to try between calls
 * of next(): they take only simply written markup that lies whole in the buffer, and on false
 * leave m_pos for next() to read the same bytes. The open elements, kept as names end to end in
 * m_stack with their offsets in m_open, are shared by these paths, so an end tag can be matched
 * whichever of them read the start tag.
 */
#include "core/files/xml_scanner.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <memory>

namespace {

// The four bytes XML counts as white space.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Names are short: a plain loop beats a call to memcmp.
bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// True for empty text as well; next() uses it to let line breaks and indents stand outside the
// root element.
bool allSpace(QByteArrayView text)
{
    for (char c : text)
        if (!isSpace(c))
            return false;
    return true;
}

using XmlBytes::kAttributeNameStop;
using XmlBytes::kNameStop;
using XmlBytes::kPlainName;
using XmlBytes::kSpace;
using XmlBytes::kTextStop;
using XmlBytes::kValueStop;

// Splits the code point into groups of six bits from the low end, each in a byte marked 0x80, the
// first byte telling the length. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 |
// 0x2C, so E2 82 AC. The caller must have ruled out surrogates and values above 0x10FFFF.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// The encoding a document's first bytes declare; Utf8 when they say nothing else.
std::optional<QStringConverter::Encoding> declaredEncoding(QByteArrayView head)
{
    // Qt looks for a byte order mark, then for '<' as UTF-16 or UTF-32 would write it. This has to
    // come first: the searches below compare single bytes and would find nothing in such text.
    if (std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(head, u'<'))
        return bom;
    if (!head.startsWith("<?xml"))
        return QStringConverter::Utf8;
    const qsizetype close = head.indexOf("?>");
    // Without a "?>" in these bytes the whole head is searched.
    const QByteArrayView decl = head.first(close < 0 ? head.size() : close);
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return QStringConverter::Utf8;
    // Steps over the 8 letters of "encoding", then over the '=' and any space around it, to reach
    // the opening quote.
    qsizetype i = at + 8;
    while (i < decl.size() && (isSpace(decl[i]) || decl[i] == '='))
        ++i;
    // No value means the declaration is there but cannot be understood, unlike the Utf8 returned
    // when none is given; fill() fails on it.
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return std::nullopt;
    const char quote = decl[i];
    const qsizetype end = decl.indexOf(quote, i + 1);
    if (end < 0)
        return std::nullopt;
    const QByteArray name = decl.sliced(i + 1, end - i - 1).toByteArray();
    // Also without a value when Qt does not know the name.
    return QStringConverter::encodingForName(name.constData());
}

} // namespace

// Reads nothing yet; the first chunk is asked for by fill(). room is the number of bytes the
// source leaves free at the start of each chunk, which fill() may overwrite with the unread end of
// the buffer.
XmlScanner::XmlScanner(Source source, qsizetype room) : m_source(std::move(source)), m_room(room)
{
    m_attributes.reserve(8);
}

// Never returns, so the code after a failed check can rely on what was checked.
void XmlScanner::fail(const char *reason) const
{
    throw Error(reason);
}

// Adds the next chunk behind the unread bytes; false, with buffer and position untouched, once the
// source has no more. On true m_buffer may be another array and m_pos another number, though it
// still marks the same byte: pointers and views taken before the call must be taken anew.
bool XmlScanner::fill()
{
    if (m_sourceDone)
        return false;
    QByteArray chunk;
    qsizetype room = 0; // of this chunk, before its document bytes
    // A chunk may yield no document bytes, as when it holds only a byte order mark or the first
    // half of a character the decoder waits to complete. Returning true for it would give the
    // caller nothing new, so the source is asked again.
    while (chunk.size() <= room) {
        QByteArray raw = m_source();
        room = 0;
        // A chunk with nothing past its room is how the source says it has ended.
        if (raw.size() <= m_room) {
            m_sourceDone = true;
            if (m_transcode)
                chunk = m_transcode(QByteArray()); // what the decoder still holds
            if (chunk.isEmpty())
                return false;
            break;
        }
        if (!m_checkedEncoding || m_transcode) {
            // The first chunk is looked at, and any other encoding transcoded, as the bytes alone.
            raw.remove(0, m_room);
        } else {
            room = m_room;
        }
        if (!m_checkedEncoding) {
            m_checkedEncoding = true;
            const std::optional<QStringConverter::Encoding> encoding = declaredEncoding(raw);
            if (!encoding)
                fail("its encoding is not one that can be read");
            if (*encoding != QStringConverter::Utf8) {
                // One decoder serves all the chunks, so a character cut by the end of one is
                // completed by the start of the next.
                auto decoder = std::make_shared<QStringDecoder>(*encoding);
                m_transcode = [decoder](const QByteArray &bytes) {
                    const QString text = decoder->decode(bytes);
                    if (decoder->hasError())
                        throw Error("it holds bytes its encoding does not allow");
                    return text.toUtf8();
                };
            } else if (raw.startsWith("\xEF\xBB\xBF")) {
                // The mark is not part of the document; left in, it would be taken for text before
                // the root element.
                raw.remove(0, 3);
            }
        }
        chunk = m_transcode ? m_transcode(raw) : std::move(raw);
    }
    if (m_pos >= m_buffer.size()) {
        // Nothing left to keep: the chunk becomes the buffer, uncopied.
        m_buffer = std::move(chunk);
        m_pos = room;
        return true;
    }
    const qsizetype rest = m_buffer.size() - m_pos;
    // With a room of 16 and 5 bytes unread, those 5 land at offsets 11 to 15, right before the
    // chunk's bytes, and m_pos becomes 11.
    if (rest <= room) {
        // The rest goes into the room before the chunk's bytes, the chunk staying where it is.
        std::memcpy(chunk.data() + room - rest, m_buffer.constData() + m_pos, size_t(rest));
        m_buffer = std::move(chunk);
        m_pos = room - rest;
        return true;
    }
    // From here the chunk is copied behind the rest, so its unused room must go or it would stand
    // in the middle of the XML.
    if (room > 0)
        chunk.remove(0, room);
    if (rest <= chunk.size()) {
        // The few bytes of an element cut by the chunk, and the chunk, in a buffer of their size:
        // appended in place, the buffer would grow with every chunk and be copied as it grows.
        QByteArray joined(rest + chunk.size(), Qt::Uninitialized);
        std::memcpy(joined.data(), m_buffer.constData() + m_pos, size_t(rest));
        std::memcpy(joined.data() + rest, chunk.constData(), size_t(chunk.size()));
        m_buffer = std::move(joined);
        m_pos = 0;
        return true;
    }
    // Long markup spanning many chunks grows as any buffer does.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(chunk);
    return true;
}

// Replaces entities and line ends. Text that has neither comes back as the same view, uncopied;
// otherwise the result is a view of storage and lasts until storage is next used.
QByteArrayView XmlScanner::resolve(QByteArrayView raw, QByteArray &storage) const
{
    bool plain = true;
    for (char c : raw)
        plain = plain && c != '&' && c != '\r';
    if (plain)
        return raw;
    storage.clear();
    // Enough for the whole result, since no replacement is longer than what it stands for:
    // "&#x10FFFF;" is 10 bytes and becomes 4.
    storage.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            storage.append('\n'); // line ends as XML reads them
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            continue;
        }
        if (c != '&') {
            storage.append(c);
            continue;
        }
        const qsizetype semi = raw.indexOf(';', i + 1);
        // The longest reference needed is well within this bound, "&#x10FFFF;" having its ';' 9
        // bytes after the '&'. It also stops a stray '&' from pairing with a ';' far off in the
        // text.
        if (semi < 0 || semi - i > 12)
            fail("an entity is not closed");
        const QByteArrayView entity = raw.sliced(i + 1, semi - i - 1);
        if (entity == "lt")
            storage.append('<');
        else if (entity == "gt")
            storage.append('>');
        else if (entity == "amp")
            storage.append('&');
        else if (entity == "quot")
            storage.append('"');
        else if (entity == "apos")
            storage.append('\'');
        else if (entity.startsWith('#') && entity.size() > 1) {
            const bool hex = entity[1] == 'x';
            const QByteArrayView digits = entity.sliced(hex ? 2 : 1);
            bool ok = false;
            const uint cp = digits.toByteArray().toUInt(&ok, hex ? 16 : 10);
            // Zero, surrogates and anything above 0x10FFFF are not characters, and appendUtf8()
            // does not check for them.
            if (!ok || digits.isEmpty() || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                fail("a character reference is out of range");
            // Appended as it is: a carriage return written as "&#13;" stays one, while a bare one
            // becomes a line feed above.
            appendUtf8(storage, char32_t(cp));
        } else {
            fail("an entity is not known");
        }
        // Goes on after the ';', so what was put in is not read again: "&amp;lt;" gives the text
        // "&lt;", not '<'.
        i = semi;
    }
    return storage;
}

// Looks among the last start tag's attributes, the first match winning. A missing attribute gives
// a null view, whereas one written as a="" gives an empty view that is not null. Attributes with a
// prefix were dropped while reading and are not found here.
QByteArrayView XmlScanner::attribute(QByteArrayView localName) const
{
    for (const Attribute &a : m_attributes)
        if (sameBytes(a.name, localName))
            return a.value;
    return {};
}

// Reads the start tag at m_pos. False means the buffer ends inside the tag: m_pos, m_name and the
// open elements are then unchanged, so next() can fill the buffer and call again. Every step
// forward therefore checks p against end before looking at a byte.
bool XmlScanner::startTag()
{
    const char *const data = m_buffer.constData();
    const char *const end = data + m_buffer.size();
    const char *p = data + m_pos + 1;
    const char *const nameStart = p;
    const char *local = p;
    for (;;) {
        while (p < end && !kNameStop[uchar(*p)])
            ++p;
        if (p < end && *p == ':') {
            // Moves past each prefix, so local ends up at the part after the last colon: for
            // "x:row" it points at "row", while the qualified name stays whole for matching the
            // end tag.
            local = ++p;
            continue;
        }
        break;
    }
    if (p >= end)
        return false;
    const QByteArrayView qualified(nameStart, p - nameStart);
    if (qualified.isEmpty())
        fail("an element has no name");
    m_attributes.clear();
    bool selfClosing = false;
    for (;;) {
        while (p < end && kSpace[uchar(*p)])
            ++p;
        if (p >= end)
            return false;
        if (*p == '>')
            break;
        if (*p == '/') {
            if (p + 1 >= end)
                return false;
            if (p[1] != '>')
                fail("a tag is malformed");
            selfClosing = true;
            ++p;
            break;
        }
        const char *const attrStart = p;
        bool prefixed = false;
        for (;;) {
            while (p < end && !kAttributeNameStop[uchar(*p)])
                ++p;
            if (p < end && *p == ':') {
                prefixed = true;
                ++p;
                continue;
            }
            break;
        }
        const QByteArrayView attrName(attrStart, p - attrStart);
        while (p < end && kSpace[uchar(*p)])
            ++p;
        if (p >= end)
            return false;
        if (attrName.isEmpty() || *p != '=')
            fail("an attribute is malformed");
        ++p;
        while (p < end && kSpace[uchar(*p)])
            ++p;
        if (p >= end)
            return false;
        if (*p != '"' && *p != '\'')
            fail("an attribute value is not quoted");
        const char quote = *p++;
        const char *const valueStart = p;
        bool plain = true; // no entity, no carriage return
        for (;;) {
            while (p < end && !kValueStop[uchar(*p)])
                ++p;
            if (p >= end)
                return false;
            if (*p == quote)
                break;
            // Not allowed in a value; so every '<' outside comments and CDATA opens markup.
            if (*p == '<')
                fail("an attribute value holds '<'");
            plain = plain && *p != '&' && *p != '\r';
            ++p;
        }
        const QByteArrayView raw(valueStart, p - valueStart);
        ++p;
        // The byte after the closing quote is needed to tell that the attributes are kept apart,
        // so a tag cut right here waits for more bytes too.
        if (p >= end)
            return false;
        if (!kSpace[uchar(*p)] && *p != '/' && *p != '>')
            fail("attributes run together");
        if (prefixed || sameBytes(attrName, "xmlns"))
            continue; // namespaced attributes and declarations are not read
        // Counted after the skip above, so prefixed attributes and declarations do not use up the
        // limit.
        if (int(m_attributes.size()) >= kMaxAttributes)
            fail("an element has too many attributes");
        if (plain) {
            m_attributes.push_back({attrName, raw});
            continue;
        }
        // Each attribute position has its own storage; with a shared one, resolving a second value
        // would overwrite the first, which m_attributes still views.
        const size_t index = m_attributes.size();
        if (m_attributeStorage.size() <= index)
            m_attributeStorage.resize(index + 1);
        m_attributes.push_back({attrName, resolve(raw, m_attributeStorage[index])});
    }
    m_name = QByteArrayView(local, qualified.end() - local);
    m_pos = p - data + 1;
    m_started = true;
    if (selfClosing) {
        // A self-closing element is never pushed on m_open. The next call of next() gives its
        // EndElement, with m_name still standing from here.
        m_pendingEnd = true;
    } else {
        if (int(m_open.size()) >= kMaxDepth)
            fail("elements nest too deep");
        // Remembers where the name starts in m_stack and how far in its local part begins: "x:row"
        // opened when m_stack holds "sheet" gives start 5 and local 2.
        m_open.push_back({qsizetype(m_stack.size()), local - nameStart});
        m_stack.append(qualified.data(), size_t(qualified.size()));
    }
    return true;
}

// Reads a whole element in one step, either empty or holding just one child with plain text and no
// attributes: <c r="A1"><v>5</v></c> with name "c" and child "v" gives the attribute r and the
// text 5. No tokens follow for it and m_open is not touched, since what it opens it also closes.
// hasChild is written only on true, and tells an empty child from none.
bool XmlScanner::plainElement(QByteArrayView name, QByteArrayView child, bool *hasChild)
{
    // Needs an open parent, and no EndElement still owed by a self-closing tag. The 2 are the
    // levels that name and child would take if next() read them, so the depth limit is the same on
    // both paths.
    if (m_pendingEnd || m_finished || m_open.empty() || int(m_open.size()) + 2 > kMaxDepth)
        return false;
    const char *const data = m_buffer.constData();
    const char *const end = data + m_buffer.size();
    const char *p = data + m_pos;
    // "<name" then "</name>" or "</child>": whole, within the buffer.
    // Names are a byte or two: compared in place, without a call.
    auto same = [](const char *q, QByteArrayView text) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (q[i] != text[i])
                return false;
        return true;
    };
    auto opening = [&](const char *q, QByteArrayView text) {
        // The length is tested first, so the bytes compared are inside the buffer: "<v>" is the
        // name's 1 byte and 2 more, "</v>" below the name and 3 more.
        return end - q >= text.size() + 2 && q[0] == '<' && same(q + 1, text) && q[text.size() + 1] == '>';
    };
    auto closing = [&](const char *q, QByteArrayView text) {
        return end - q >= text.size() + 3 && q[0] == '<' && q[1] == '/' && same(q + 2, text) && q[text.size() + 2] == '>';
    };
    // The 2 are the '<' and one byte after the name. The loop below accepts only '>', '/' or a
    // space there, so "c" does not match the start of "<col".
    if (end - p < name.size() + 2 || p[0] != '<' || !same(p + 1, name))
        return false;
    const char *const nameAt = p + 1;
    p += 1 + name.size();
    qsizetype attributes = 0;
    bool selfClosing = false;
    for (;;) {
        if (p >= end)
            return false;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (end - p < 2 || p[1] != '>')
                return false;
            p += 2;
            selfClosing = true;
            break;
        }
        if (*p != ' ')
            return false;
        const char *const attrName = ++p;
        while (p < end && kPlainName[uchar(*p)])
            ++p;
        if (p == attrName || end - p < 2 || p[0] != '=' || (p[1] != '"' && p[1] != '\''))
            return false;
        const QByteArrayView attr(attrName, p - attrName);
        const char quote = p[1];
        p += 2;
        const char *const value = p;
        while (p < end && !kValueStop[uchar(*p)])
            ++p;
        // Any stop other than the opening quote, such as the start of an entity, leaves the
        // element to next(), which can resolve it; the values kept here are plain views.
        if (p >= end || *p != quote || sameBytes(attr, "xmlns") || attributes >= kMaxAttributes)
            return false;
        if (attributes == 0)
            m_attributes.clear();
        m_attributes.push_back({attr, QByteArrayView(value, p - value)});
        ++attributes;
        ++p;
    }
    QByteArrayView text;
    bool withChild = false;
    if (!selfClosing) {
        if (closing(p, name)) {
            p += name.size() + 3;
        } else {
            if (!opening(p, child))
                return false;
            p += child.size() + 2;
            const char *const textAt = p;
            while (p < end && !kTextStop[uchar(*p)])
                ++p;
            // The text must run straight to the child's end tag. An entity, a comment or a nested
            // element stops it earlier and sends the element to next().
            if (!closing(p, child))
                return false;
            text = QByteArrayView(textAt, p - textAt);
            p += child.size() + 3;
            if (!closing(p, name))
                return false;
            p += name.size() + 3;
            withChild = true;
        }
    }
    // With no attributes the loop cleared nothing, and those of the tag read before would pass for
    // this one's.
    if (attributes == 0)
        m_attributes.clear();
    m_name = QByteArrayView(nameAt, name.size());
    m_text = text;
    m_pos = p - data;
    *hasChild = withChild;
    return true;
}

// Reads only a start tag and leaves the element open, for an element whose content is then read
// piece by piece. A self-closing tag gives false and is left to next().
bool XmlScanner::plainStartTag(QByteArrayView name)
{
    // An element must already be open, so the root is never read here and m_started needs no
    // setting.
    if (m_pendingEnd || m_finished || m_open.empty() || int(m_open.size()) >= kMaxDepth)
        return false;
    const char *const data = m_buffer.constData();
    const char *const end = data + m_buffer.size();
    const char *p = data + m_pos;
    // Makes sure the byte after the name can be read, which the test below does without checking
    // again.
    if (end - p < name.size() + 2 || p[0] != '<')
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (p[1 + i] != name[i])
            return false;
    const char *const nameAt = p + 1;
    p += 1 + name.size();
    if (*p != ' ' && *p != '>')
        return false;
    // The new attributes go after the last tag's, which stand until this tag is sure to be read.
    const size_t before = m_attributes.size();
    // The way out once attributes may have been added: cuts them off again, so the last tag's are
    // as they were.
    auto leave = [&] {
        m_attributes.resize(before);
        return false;
    };
    // One ` name="value"` at p onto the attributes, unless its name has a prefix;
    // false where it is not written plainly.
    auto attribute = [&]() {
        const char *const attrName = ++p;
        bool prefixed = false;
        while (p < end && (kPlainName[uchar(*p)] || *p == ':')) {
            prefixed = prefixed || *p == ':';
            ++p;
        }
        if (p == attrName || end - p < 2 || p[0] != '=' || (p[1] != '"' && p[1] != '\''))
            return false;
        const QByteArrayView attr(attrName, p - attrName);
        const char quote = p[1];
        p += 2;
        const char *const value = p;
        while (p < end && !kValueStop[uchar(*p)])
            ++p;
        if (p >= end || *p != quote || sameBytes(attr, "xmlns"))
            return false;
        ++p;
        if (prefixed)
            return true; // namespaced attributes are not read
        if (m_attributes.size() - before >= size_t(kMaxAttributes))
            return false;
        m_attributes.push_back({attr, QByteArrayView(value, p - 1 - value)});
        return true;
    };
    // The first attribute is read on its own, as it is the one that differs from tag to tag; only
    // what follows it can match the remembered tail.
    if (*p == ' ' && !attribute())
        return leave();
    // Writers give a row the same attributes after its number, row after row: bytes
    // alike to the last tag's read the same way, so they are compared, not scanned.
    const char *const tail = p;
    const bool sameTail = !m_tail.empty() && sameBytes(QByteArrayView(m_tailName), name)
        && end - p >= qsizetype(m_tail.size()) && std::memcmp(p, m_tail.data(), m_tail.size()) == 0;
    if (sameTail) {
        // The tail is remembered as offsets, because the buffer it was read from may be gone. For
        // the 9 bytes ` ht="15">` the name is at 1 with length 2 and the value at 5 with length 2;
        // added to this tag's own tail they give views into the current buffer.
        for (const TailAttribute &a : m_tailAttributes)
            m_attributes.push_back({QByteArrayView(tail + a.name, a.nameLength), QByteArrayView(tail + a.value, a.valueLength)});
        // The remembered bytes end with the '>', so p now stands on it, just as it does after the
        // loop in the other branch.
        p += m_tail.size() - 1;
    } else {
        const size_t first = m_attributes.size();
        for (;;) {
            if (p >= end)
                return leave();
            if (*p == '>')
                break;
            if (*p != ' ' || !attribute())
                return leave();
        }
        constexpr qsizetype kMaxTail = 1024;
        // A longer tail is read all the same but not remembered; the one kept before stays in use.
        if (p + 1 - tail <= kMaxTail) {
            m_tailName.assign(name.data(), size_t(name.size()));
            m_tail.assign(tail, size_t(p + 1 - tail));
            m_tailAttributes.clear();
            for (size_t k = first; k < m_attributes.size(); ++k) {
                const Attribute &a = m_attributes[k];
                m_tailAttributes.push_back({a.name.data() - tail, a.name.size(), a.value.data() - tail, a.value.size()});
            }
        }
    }
    // The tag is now sure to be read, so the last tag's attributes at the front go and the new
    // ones move to index 0.
    m_attributes.erase(m_attributes.begin(), m_attributes.begin() + qsizetype(before));
    m_name = QByteArrayView(nameAt, name.size());
    m_pos = p + 1 - data;
    // The caller's name is taken whole as the local name, hence the offset 0. The entry is what
    // lets next() match the end tag later.
    m_open.push_back({qsizetype(m_stack.size()), 0});
    m_stack.append(nameAt, size_t(name.size()));
    return true;
}

// Gives the next token, passing over comments and processing instructions. One run of text may
// come as several Characters tokens, at a chunk's end, around a comment or at a CDATA section, so
// a caller has to join them until another kind of token comes.
XmlScanner::Token XmlScanner::next()
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        if (m_open.empty())
            m_finished = true; // a self-closing root
        return Token::EndElement;
    }
    // Set with the end of the root element; every later call gives EndDocument again without
    // asking the source for more.
    if (m_finished)
        return Token::EndDocument;
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill()) {
            if (m_started && m_open.empty()) {
                m_finished = true;
                return Token::EndDocument;
            }
            fail("the document ends before its XML does");
        }
        // Enough bytes to tell the kinds of markup apart.
        if (m_buffer.size() - m_pos < 9 && !m_sourceDone && fill())
            continue;
        // Taken anew on each pass, since fill() may have replaced the buffer.
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        if (data[m_pos] != '<') {
            // Values are short: a look-up per byte finds the end and any entity in one pass.
            const char *q = data + m_pos;
            const char *const stop = data + size;
            bool plain = true;
            for (;;) {
                while (q < stop && !kTextStop[uchar(*q)])
                    ++q;
                if (q < stop && *q != '<') {
                    plain = false;
                    ++q;
                    continue;
                }
                break;
            }
            qsizetype end = q - data;
            if (q == stop && !m_sourceDone) {
                // Hand out what is here; an entity or a CR LF cut by the chunk waits for the rest.
                const QByteArrayView rest(data + m_pos, size - m_pos);
                // Only the last '&' can be cut, as any earlier one has the rest of the text after
                // it. From "a &am" the part "a " is handed out and "&am" stays until its ';' has
                // come.
                const qsizetype amp = plain ? -1 : rest.lastIndexOf('&');
                if (amp >= 0 && !rest.sliced(amp).contains(';'))
                    end = m_pos + amp;
                if (end > m_pos && data[end - 1] == '\r')
                    --end;
                // All of the text here is held back, so more bytes are needed before any can be
                // given. If there are none, it is handed on whole: resolve() then makes a last
                // carriage return a line feed, or fails on the open entity.
                if (end == m_pos) {
                    if (size - m_pos > kMaxMarkupBytes)
                        fail("an entity is not closed");
                    if (fill())
                        continue;
                    end = size;
                }
            }
            const QByteArrayView raw(data + m_pos, end - m_pos);
            m_pos = end;
            if (m_open.empty()) {
                if (!allSpace(raw))
                    fail("text stands outside the root element");
                continue;
            }
            m_text = plain ? raw : resolve(raw, m_textStorage);
            return Token::Characters;
        }
        const char kind = size - m_pos > 1 ? data[m_pos + 1] : '\0';
        if (kind == '/' && !m_open.empty()) {
            // Most end tags close the element last opened, its name written alike.
            const Open &top = m_open.back();
            const qsizetype length = qsizetype(m_stack.size()) - top.start;
            const qsizetype after = m_pos + 2 + length;
            // Testing after against size first keeps the comparison inside the buffer. For
            // "</row>" length is 3 and after is m_pos + 5, where the '>' stands. An end tag that
            // fails this, by a space before its '>' or a cut, is read in full further down.
            if (after < size && data[after] == '>'
                && std::memcmp(data + m_pos + 2, m_stack.data() + top.start, size_t(length)) == 0) {
                // A view of the tag's bytes in the buffer and not of m_stack, whose copy of the
                // name is dropped next.
                m_name = QByteArrayView(data + m_pos + 2 + top.local, length - top.local);
                m_stack.resize(size_t(top.start));
                m_open.pop_back();
                m_pos = after + 1;
                if (m_open.empty())
                    m_finished = true;
                return Token::EndElement;
            }
        }
        const QByteArrayView rest(data + m_pos, size - m_pos);
        // Markup must close within a bound, so a hostile file cannot make each chunk rescan it.
        auto tooLong = [&] {
            if (size - m_pos > kMaxMarkupBytes)
                fail("a tag is too long");
        };
        auto find = [&](const char *marker, qsizetype from) -> qsizetype {
            const qsizetype at = rest.indexOf(QByteArrayView(marker), from);
            return at < 0 ? -1 : m_pos + at;
        };
        if (kind == '!') {
            if (rest.startsWith("<!--")) {
                // The search starts after the 4 bytes of "<!--", so that "<!-->" is not closed by
                // its own dashes.
                const qsizetype end = find("-->", 4);
                if (end < 0) {
                    tooLong();
                    if (fill())
                        continue;
                    fail("a comment is not closed");
                }
                m_pos = end + 3;
                continue;
            }
            if (rest.startsWith("<![CDATA[")) {
                const qsizetype end = find("]]>", 9);
                if (end < 0) {
                    tooLong();
                    if (fill())
                        continue;
                    fail("a CDATA section is not closed");
                }
                if (m_open.empty())
                    fail("text stands outside the root element");
                // Given as written, without resolve(): an '&' in a CDATA section is just a
                // character.
                m_text = QByteArrayView(data + m_pos + 9, end - m_pos - 9);
                m_pos = end + 3;
                return Token::Characters;
            }
            // As no document type is read, a document cannot declare entities of its own, and the
            // five names resolve() knows are enough.
            fail("a document type declaration is not read");
        }
        if (kind == '?') {
            const qsizetype end = find("?>", 2);
            if (end < 0) {
                tooLong();
                if (fill())
                    continue;
                fail("a processing instruction is not closed");
            }
            // The XML declaration is passed over here too; fill() has already taken the encoding
            // from it.
            m_pos = end + 2;
            continue;
        }
        if (kind == '/') {
            const char *gt = static_cast<const char *>(std::memchr(data + m_pos + 2, '>', size_t(size - m_pos - 2)));
            if (!gt) {
                tooLong();
                if (fill())
                    continue;
                fail("an end tag is not closed");
            }
            const qsizetype end = gt - data;
            QByteArrayView qualified(data + m_pos + 2, end - m_pos - 2);
            // XML allows white space between the name and the '>' of an end tag, though not before
            // the name.
            while (!qualified.isEmpty() && isSpace(qualified.back()))
                qualified.chop(1);
            if (m_open.empty())
                fail("an end tag closes nothing");
            const Open top = m_open.back();
            // Compares whole names, prefix included: "</y:row>" does not close "<x:row>" even
            // though the local parts are alike.
            if (!sameBytes(QByteArrayView(m_stack).sliced(top.start), qualified))
                fail("an end tag does not match its start tag");
            m_open.pop_back();
            m_stack.resize(size_t(top.start));
            m_name = qualified.sliced(top.local);
            m_pos = end + 1;
            if (m_open.empty())
                m_finished = true;
            return Token::EndElement;
        }
        if (m_open.empty() && m_started)
            fail("a second root element");
        // False only means that the tag is cut, as malformed ones throw; with more bytes the loop
        // reads it again from its '<'.
        if (startTag())
            return Token::StartElement;
        if (size - m_pos > kMaxMarkupBytes)
            fail("a tag is too long");
        if (fill())
            continue;
        fail("a start tag is not closed");
    }
}
