#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One word-colouring definition: which colour a word gets, optionally only after (or not after) a
// given previous token. Colours are 0xRRGGBB values, so this stays free of any GUI type.
class LanguageColorizer {
public:
    // Takes the member "Dictionary" of a parsed definition file.
    explicit LanguageColorizer(const QJsonValue& definition);

    // True, with rgb set, when the word is to be coloured; false with rgb left as the caller gave it.
    bool parse(const QString& word, const QString& previousToken, quint32& rgb) const;

    // What went wrong while taking the word table ("" when nothing did): message, two line ends, reason.
    QString constructionError() const { return m_constructionError; }

    // The word table, "pLanguage" in the definition's terms.
    const QJsonObject& pLanguage() const { return m_language; }

private:
    QJsonObject m_language;
    QString m_constructionError;
};
