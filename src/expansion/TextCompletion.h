#pragma once

#include <QString>
#include <QStringList>

class TextAutocompleteSource;

// A single-line field's text and selection as a key finds them; with nothing selected the start is the caret.
struct FieldText {
    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionLength = 0;
    bool operator==(const FieldText&) const = default;
};

enum class CompletionAction {
    TypeNormally, // the field handles the key as a plain field; its owner is not told
    Report,       // the owner's KeyDown decides; unhandled, the field handles the key as a plain field
    Accept,       // Tab took the shown completion: the caret went to the end
    Complete,     // the field shows a completion with its added part selected
};

struct CompletionStep {
    CompletionAction action = CompletionAction::Report;
    FieldText field; // what the field shows after Accept or Complete
};

struct CompletionSettings {
    bool autocomplete = true;
    bool tabKeyAutocompletes = true;
    QStringList specialCharacters;
};

// The completing field's answer to one key (a one-character text, control characters included).
// A source answer completes only when it begins with the prefix, letter case aside, and is longer, so a
// wildcard matching a shorter tag can never cut or garble what was typed.
CompletionStep completeKey(const FieldText& field, const QString& key, const CompletionSettings& settings,
                           TextAutocompleteSource* source);
