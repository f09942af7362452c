#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Byte classes of the scanning loops, a look-up each; shared with readers
// that take plainly written elements from the buffer themselves.
namespace XmlBytes {
struct ByteClass {
    bool in[256] = {};
    constexpr explicit ByteClass(const char *bytes)
    {
        for (; *bytes; ++bytes)
            in[static_cast<unsigned char>(*bytes)] = true;
    }
    constexpr bool operator[](unsigned char c) const { return in[c]; }
};

inline constexpr ByteClass kSpace(" \t\n\r");
inline constexpr ByteClass kNameStop(" \t\n\r/>:");           // ends an element name, or its prefix
inline constexpr ByteClass kAttributeNameStop(" \t\n\r=/>:"); // ends an attribute name, or its prefix
inline constexpr ByteClass kValueStop("\"'<&\r");             // a quote, markup, or what resolving changes
inline constexpr ByteClass kTextStop("<&\r");
inline constexpr ByteClass kPlainName("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.");
} // namespace XmlBytes

// A pull tokenizer for the bulk parts of a workbook (sheets, shared strings),
// fed in chunks and many times quicker than a general XML reader: UTF-8 in
// (other encodings are transcoded first), elements by local name, attributes
// and text with their entities resolved. It checks what a reader of these
// parts relies on: tags nest and close, entities are known, the document is
// whole; a document type declaration is refused.
class XmlScanner {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    enum class Token { StartElement, EndElement, Characters, EndDocument };

    // The next chunk of the document; empty once it is all read.
    using Source = std::function<QByteArray()>;
    // Each chunk may begin with `room` bytes that are not the document, where the
    // few bytes of an element cut by the last chunk are put, so the chunk itself
    // is never copied.
    explicit XmlScanner(Source source, qsizetype room = 0);
    static constexpr qsizetype kChunkRoom = 4096;

    // Throws Error on a malformed or truncated document. After the root element
    // closes, EndDocument for ever.
    Token next();

    // Reads a whole `<name …/>`, `<name …></name>` or `<name …><child>text</child></name>`
    // when the buffer holds one here written plainly (attributes apart by one
    // space, no prefix, entity, carriage return or other markup) and returns
    // true, name() its name, the attributes its own, text() the child's text
    // and *hasChild whether there was one. Otherwise reads nothing and returns
    // false, for next() to take the same bytes token by token.
    bool plainElement(QByteArrayView name, QByteArrayView child, bool *hasChild);
    // Reads a start tag `<name …>` written plainly, as plainElement takes them,
    // and returns true as next() would return StartElement for it; otherwise
    // reads nothing and returns false.
    bool plainStartTag(QByteArrayView name);

    // The bytes buffered past what was read, inside the root element, with no
    // end tag pending and room to nest two levels; empty otherwise. A reader
    // may take whole elements from their start itself, each closed as it
    // opened and written plainly (no entity, carriage return, comment or
    // CDATA), and skip() past them.
    QByteArrayView unread() const
    {
        if (m_pendingEnd || m_finished || m_open.empty() || int(m_open.size()) + 2 > kMaxDepth)
            return {};
        return QByteArrayView(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
    }
    void skip(qsizetype bytes) { m_pos += bytes; }

    QByteArrayView name() const { return m_name; }          // local name, prefix dropped
    QByteArrayView attribute(QByteArrayView localName) const; // unprefixed attributes only
    // The unprefixed attributes of the last start tag in document order, for a
    // reader that takes several of them in one pass.
    qsizetype attributeCount() const { return qsizetype(m_attributes.size()); }
    QByteArrayView attributeName(qsizetype i) const { return m_attributes[size_t(i)].name; }
    QByteArrayView attributeValue(qsizetype i) const { return m_attributes[size_t(i)].value; }
    QByteArrayView text() const { return m_text; }           // of Characters, entities resolved

    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxAttributes = 64;
    static constexpr qsizetype kMaxMarkupBytes = 4 * 1024 * 1024; // one tag, comment or CDATA section

private:
    struct Attribute {
        QByteArrayView name;
        QByteArrayView value;
    };

    bool fill(); // false at the end of the source
    bool startTag(); // false when the buffer ends inside the tag
    [[noreturn]] void fail(const char *reason) const;
    QByteArrayView resolve(QByteArrayView raw, QByteArray &storage) const;

    // An open element: where its qualified name starts in m_stack, and where the
    // local part starts within that name.
    struct Open {
        qsizetype start;
        qsizetype local;
    };

    Source m_source;
    qsizetype m_room = 0;
    bool m_sourceDone = false;
    bool m_started = false; // the root element opened
    bool m_finished = false;
    bool m_pendingEnd = false;
    bool m_checkedEncoding = false;
    std::function<QByteArray(const QByteArray &)> m_transcode;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    std::string m_stack; // open element names, qualified, one after another
    std::vector<Open> m_open;
    QByteArrayView m_name;
    QByteArrayView m_text;
    QByteArray m_textStorage;
    std::vector<Attribute> m_attributes;
    std::vector<QByteArray> m_attributeStorage;
    // What followed the first attribute of the last plain start tag, '>' included,
    // and where its attributes lie in those bytes.
    struct TailAttribute {
        qsizetype name;
        qsizetype nameLength;
        qsizetype value;
        qsizetype valueLength;
    };
    std::string m_tailName;
    std::string m_tail;
    std::vector<TailAttribute> m_tailAttributes;
};
