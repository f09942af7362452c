#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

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
    explicit XmlScanner(Source source);

    // Throws Error on a malformed or truncated document. After the root element
    // closes, EndDocument for ever.
    Token next();

    QByteArrayView name() const { return m_name; }          // local name, prefix dropped
    QByteArrayView attribute(QByteArrayView localName) const; // unprefixed attributes only
    QByteArrayView text() const { return m_text; }           // of Characters, entities resolved

    // Picks up a document in the middle: the input is a stretch of it that starts
    // where the elements named (qualified, outermost first) are open, the encoding
    // already known to be UTF-8.
    void resumeInside(const std::vector<QByteArray> &openNames);
    // At the end of the input, EndDocument whatever is still open, instead of a failure;
    // markup cut by the end still fails.
    void setOpenEnded(bool openEnded) { m_openEnded = openEnded; }
    // EndDocument came from the end of the input, every byte of it read.
    bool endedAtInputEnd() const { return m_endedAtInputEnd; }
    std::vector<QByteArray> openNames() const;

    // The document starting with these bytes is UTF-8 (declared, marked or by default).
    static bool isUtf8Document(QByteArrayView head);

    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxAttributes = 64;
    static constexpr qsizetype kMaxMarkupBytes = 4 * 1024 * 1024; // one tag, comment or CDATA section

private:
    struct Attribute {
        QByteArrayView name;
        QByteArrayView value;
    };

    bool fill(); // false at the end of the source
    bool ensureUtf8();
    bool startTag(); // false when the buffer ends inside the tag
    [[noreturn]] void fail(const char *reason) const;
    QByteArrayView resolve(QByteArrayView raw, QByteArray &storage) const;

    Source m_source;
    bool m_sourceDone = false;
    bool m_started = false; // the root element opened
    bool m_finished = false;
    bool m_pendingEnd = false;
    bool m_checkedEncoding = false;
    bool m_openEnded = false;
    bool m_endedAtInputEnd = false;
    std::function<QByteArray(const QByteArray &)> m_transcode;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    QByteArray m_stack; // open element names, each followed by '\0'
    std::vector<qsizetype> m_stackStarts;
    QByteArrayView m_name;
    QByteArrayView m_text;
    QByteArray m_textStorage;
    std::vector<Attribute> m_attributes;
    std::vector<QByteArray> m_attributeStorage;
};
