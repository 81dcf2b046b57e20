/*
 * Decides what one key does to a completing field without touching the field: the checks run in
 * order, and the first that applies gives the answer.
 */
#include "expansion/TextCompletion.h"

#include "store/TextAutocompleteSource.h"

CompletionStep completeKey(const FieldText& field, const QString& key, const CompletionSettings& settings,
                           TextAutocompleteSource* source) {
    if (!settings.autocomplete)
        return {CompletionAction::Report, field};
    for (const QString& special : settings.specialCharacters) {
        if (key.compare(special, Qt::CaseInsensitive) == 0)
            return {CompletionAction::TypeNormally, field};
    }
    if (key == QLatin1String("\t") && settings.tabKeyAutocompletes && field.selectionLength > 0)
        return {CompletionAction::Accept, {field.text, field.text.size(), 0}};

    const QString prefix = field.text.left(field.selectionStart) + key;
    const QString match = source ? source->returnMatch(prefix) : QString();
    if (match.size() <= prefix.size() || !match.startsWith(prefix, Qt::CaseInsensitive))
        return {CompletionAction::Report, field};

    // The typed characters keep their letter case; only the added rest comes from the match.
    const qsizetype added = match.size() - prefix.size();
    // With "he" in the field, key "l" and match "Hello", the prefix is "hel" and two characters
    // are added: the field shows "hello" with "lo" selected from 3.
    return {CompletionAction::Complete, {prefix + match.right(added), prefix.size(), added}};
}
