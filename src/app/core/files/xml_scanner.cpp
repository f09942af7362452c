#include "core/files/xml_scanner.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <memory>

namespace {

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

bool allSpace(QByteArrayView text)
{
    for (char c : text)
        if (!isSpace(c))
            return false;
    return true;
}

QByteArrayView localPart(QByteArrayView name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i)
        if (name[i] == ':')
            return name.sliced(i + 1);
    return name;
}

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
    if (std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(head, u'<'))
        return bom;
    if (!head.startsWith("<?xml"))
        return QStringConverter::Utf8;
    const qsizetype close = head.indexOf("?>");
    const QByteArrayView decl = head.first(close < 0 ? head.size() : close);
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return QStringConverter::Utf8;
    qsizetype i = at + 8;
    while (i < decl.size() && (isSpace(decl[i]) || decl[i] == '='))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return std::nullopt;
    const char quote = decl[i];
    const qsizetype end = decl.indexOf(quote, i + 1);
    if (end < 0)
        return std::nullopt;
    const QByteArray name = decl.sliced(i + 1, end - i - 1).toByteArray();
    return QStringConverter::encodingForName(name.constData());
}

} // namespace

XmlScanner::XmlScanner(Source source) : m_source(std::move(source))
{
    m_attributes.reserve(8);
}

void XmlScanner::resumeInside(const std::vector<QByteArray> &openNames)
{
    m_checkedEncoding = true;
    m_started = true;
    for (const QByteArray &name : openNames) {
        m_stackStarts.push_back(m_stack.size());
        m_stack.append(name);
    }
}

std::vector<QByteArray> XmlScanner::openNames() const
{
    std::vector<QByteArray> names;
    names.reserve(m_stackStarts.size());
    for (size_t i = 0; i < m_stackStarts.size(); ++i) {
        const qsizetype end = i + 1 < m_stackStarts.size() ? m_stackStarts[i + 1] : m_stack.size();
        names.push_back(m_stack.sliced(m_stackStarts[i], end - m_stackStarts[i]));
    }
    return names;
}

bool XmlScanner::isUtf8Document(QByteArrayView head)
{
    const std::optional<QStringConverter::Encoding> encoding = declaredEncoding(head);
    return encoding && *encoding == QStringConverter::Utf8;
}

void XmlScanner::fail(const char *reason) const
{
    throw Error(reason);
}

bool XmlScanner::fill()
{
    if (m_sourceDone)
        return false;
    QByteArray chunk;
    while (chunk.isEmpty()) {
        QByteArray raw = m_source();
        if (raw.isEmpty()) {
            m_sourceDone = true;
            if (m_transcode)
                chunk = m_transcode(QByteArray()); // what the decoder still holds
            if (chunk.isEmpty())
                return false;
            break;
        }
        if (!m_checkedEncoding) {
            m_checkedEncoding = true;
            const std::optional<QStringConverter::Encoding> encoding = declaredEncoding(raw);
            if (!encoding)
                fail("its encoding is not one that can be read");
            if (*encoding != QStringConverter::Utf8) {
                auto decoder = std::make_shared<QStringDecoder>(*encoding);
                m_transcode = [decoder](const QByteArray &bytes) {
                    const QString text = decoder->decode(bytes);
                    if (decoder->hasError())
                        throw Error("it holds bytes its encoding does not allow");
                    return text.toUtf8();
                };
            } else if (raw.startsWith("\xEF\xBB\xBF")) {
                raw.remove(0, 3);
            }
        }
        chunk = m_transcode ? m_transcode(raw) : std::move(raw);
    }
    if (m_pos >= m_buffer.size()) {
        // Nothing left to keep: the chunk becomes the buffer, uncopied.
        m_buffer = std::move(chunk);
        m_pos = 0;
        return true;
    }
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(chunk);
    return true;
}

QByteArrayView XmlScanner::resolve(QByteArrayView raw, QByteArray &storage) const
{
    bool plain = true;
    for (char c : raw)
        plain = plain && c != '&' && c != '\r';
    if (plain)
        return raw;
    storage.clear();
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
            if (!ok || digits.isEmpty() || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                fail("a character reference is out of range");
            appendUtf8(storage, char32_t(cp));
        } else {
            fail("an entity is not known");
        }
        i = semi;
    }
    return storage;
}

QByteArrayView XmlScanner::attribute(QByteArrayView localName) const
{
    for (const Attribute &a : m_attributes)
        if (sameBytes(a.name, localName))
            return a.value;
    return {};
}

bool XmlScanner::startTag()
{
    const char *data = m_buffer.constData();
    const qsizetype end = m_buffer.size();
    qsizetype i = m_pos + 1;
    const qsizetype nameStart = i;
    while (i < end && !isSpace(data[i]) && data[i] != '/' && data[i] != '>')
        ++i;
    if (i >= end)
        return false;
    const QByteArrayView qualified(data + nameStart, i - nameStart);
    if (qualified.isEmpty())
        fail("an element has no name");
    m_attributes.clear();
    bool selfClosing = false;
    for (;;) {
        while (i < end && isSpace(data[i]))
            ++i;
        if (i >= end)
            return false;
        if (data[i] == '>')
            break;
        if (data[i] == '/') {
            if (i + 1 >= end)
                return false;
            if (data[i + 1] != '>')
                fail("a tag is malformed");
            selfClosing = true;
            ++i;
            break;
        }
        const qsizetype attrStart = i;
        while (i < end && !isSpace(data[i]) && data[i] != '=' && data[i] != '>' && data[i] != '/')
            ++i;
        const QByteArrayView attrName(data + attrStart, i - attrStart);
        while (i < end && isSpace(data[i]))
            ++i;
        if (i >= end)
            return false;
        if (attrName.isEmpty() || data[i] != '=')
            fail("an attribute is malformed");
        ++i;
        while (i < end && isSpace(data[i]))
            ++i;
        if (i >= end)
            return false;
        if (data[i] != '"' && data[i] != '\'')
            fail("an attribute value is not quoted");
        const char quote = data[i];
        const char *close = static_cast<const char *>(std::memchr(data + i + 1, quote, size_t(end - i - 1)));
        if (!close)
            return false;
        const QByteArrayView raw(data + i + 1, close - (data + i + 1));
        // Not allowed in a value; so every '<' outside comments and CDATA opens markup.
        if (std::memchr(raw.data(), '<', size_t(raw.size())))
            fail("an attribute value holds '<'");
        i = close - data + 1;
        if (i >= end)
            return false;
        if (!isSpace(data[i]) && data[i] != '/' && data[i] != '>')
            fail("attributes run together");
        bool qualifiedName = false;
        for (char c : attrName)
            qualifiedName = qualifiedName || c == ':';
        if (qualifiedName || sameBytes(attrName, "xmlns"))
            continue; // namespaced attributes and declarations are not read
        if (int(m_attributes.size()) >= kMaxAttributes)
            fail("an element has too many attributes");
        const size_t index = m_attributes.size();
        if (m_attributeStorage.size() <= index)
            m_attributeStorage.resize(index + 1);
        m_attributes.push_back({attrName, resolve(raw, m_attributeStorage[index])});
    }
    m_name = localPart(qualified);
    m_pos = i + 1;
    m_started = true;
    if (selfClosing) {
        m_pendingEnd = true;
    } else {
        if (int(m_stackStarts.size()) >= kMaxDepth)
            fail("elements nest too deep");
        m_stackStarts.push_back(m_stack.size());
        m_stack.append(qualified.data(), qualified.size());
    }
    return true;
}

XmlScanner::Token XmlScanner::next()
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        if (m_stackStarts.empty())
            m_finished = true; // a self-closing root
        return Token::EndElement;
    }
    if (m_finished)
        return Token::EndDocument;
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill()) {
            if (m_openEnded || (m_started && m_stackStarts.empty())) {
                m_endedAtInputEnd = true;
                m_finished = true;
                return Token::EndDocument;
            }
            fail("the document ends before its XML does");
        }
        // Enough bytes to tell the kinds of markup apart.
        if (m_buffer.size() - m_pos < 9 && !m_sourceDone && fill())
            continue;
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        const QByteArrayView rest(data + m_pos, size - m_pos);
        if (data[m_pos] != '<') {
            const char *lt = static_cast<const char *>(std::memchr(data + m_pos, '<', size_t(size - m_pos)));
            qsizetype end = lt ? lt - data : size;
            if (!lt && !m_sourceDone) {
                // Hand out what is here; an entity or a CR LF cut by the chunk waits for the rest.
                const qsizetype amp = rest.lastIndexOf('&');
                if (amp >= 0 && !rest.sliced(amp).contains(';'))
                    end = m_pos + amp;
                if (end > m_pos && data[end - 1] == '\r')
                    --end;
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
            if (m_stackStarts.empty()) {
                if (!allSpace(raw))
                    fail("text stands outside the root element");
                continue;
            }
            m_text = resolve(raw, m_textStorage);
            return Token::Characters;
        }
        // Markup must close within a bound, so a hostile file cannot make each chunk rescan it.
        auto tooLong = [&] {
            if (size - m_pos > kMaxMarkupBytes)
                fail("a tag is too long");
        };
        auto find = [&](const char *marker, qsizetype from) -> qsizetype {
            const qsizetype at = rest.indexOf(QByteArrayView(marker), from);
            return at < 0 ? -1 : m_pos + at;
        };
        const char kind = rest.size() > 1 ? rest[1] : '\0';
        if (kind == '!') {
            if (rest.startsWith("<!--")) {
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
                if (m_stackStarts.empty())
                    fail("text stands outside the root element");
                m_text = QByteArrayView(data + m_pos + 9, end - m_pos - 9);
                m_pos = end + 3;
                return Token::Characters;
            }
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
            while (!qualified.isEmpty() && isSpace(qualified.back()))
                qualified.chop(1);
            if (m_stackStarts.empty())
                fail("an end tag closes nothing");
            const qsizetype start = m_stackStarts.back();
            if (!sameBytes(QByteArrayView(m_stack).sliced(start), qualified))
                fail("an end tag does not match its start tag");
            m_stackStarts.pop_back();
            m_stack.truncate(start);
            m_name = localPart(qualified);
            m_pos = end + 1;
            if (m_stackStarts.empty())
                m_finished = true;
            return Token::EndElement;
        }
        if (m_stackStarts.empty() && m_started)
            fail("a second root element");
        if (startTag())
            return Token::StartElement;
        if (size - m_pos > kMaxMarkupBytes)
            fail("a tag is too long");
        if (fill())
            continue;
        fail("a start tag is not closed");
    }
}
