#pragma once

#include <QList>
#include <QValidator>

#include <optional>
#include <utility>

// Limits what can be typed into an account field: at most a number of characters, never a line
// feed and, with a character set, only characters of that set. A refused edit beeps and leaves
// the field as it was. Strings are shown as they are: there is nothing to fix up.
class SecurityAccountFormatter : public QValidator {
    Q_OBJECT

public:
    // Characters by UTF-16 code unit, as inclusive ranges.
    class CharacterSet {
    public:
        CharacterSet() = default;
        explicit CharacterSet(QList<std::pair<char16_t, char16_t>> ranges) : m_ranges(std::move(ranges)) {}
        bool contains(char16_t character) const;
        bool operator==(const CharacterSet&) const = default;

    private:
        QList<std::pair<char16_t, char16_t>> m_ranges;
    };

    explicit SecurityAccountFormatter(qint64 maxLength, QObject* parent = nullptr);
    SecurityAccountFormatter(std::optional<CharacterSet> characterSet, qint64 maxLength, QObject* parent = nullptr);

    // Any characters, at most n of them.
    static SecurityAccountFormatter* maxLengthFormatter(qint64 n, QObject* parent = nullptr);
    // Short account names: ASCII letters and digits, "_", "-" and ".", at most 83.
    static SecurityAccountFormatter* unixNameFormatter(QObject* parent = nullptr);
    // Passwords: any characters, at most 255.
    static SecurityAccountFormatter* passwordFormatter(QObject* parent = nullptr);
    // Printable ASCII, the Latin-1 range U+0080 to U+00FE, and the bullet U+2022.
    static CharacterSet asciiSet();
    // Hexadecimal digits of either case.
    static CharacterSet hexSet();

    const std::optional<CharacterSet>& characterSet() const { return m_characterSet; }
    qint64 maxLength() const { return m_maxLength; }

    // Whether the whole edited text may stand.
    bool isPartialTextValid(const QString& text) const;
    State validate(QString& input, int& pos) const override;

private:
    std::optional<CharacterSet> m_characterSet;
    qint64 m_maxLength = 0;
};
