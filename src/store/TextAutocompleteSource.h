#pragma once

#include <QString>

// What a completing text field asks for the text that completes a typed prefix.
class TextAutocompleteSource {
public:
    virtual ~TextAutocompleteSource() = default;
    virtual void addWordToDictionary(const QString& word) = 0;
    // The whole completing text, or the empty text when nothing completes the prefix.
    virtual QString returnMatch(const QString& prefix) = 0;
};
