#pragma once

#include <QLineEdit>
#include <QStringList>
#include <functional>

class TextAutocompleteSource;

// A single-line field that completes what is typed inline from a completion source: the typed text plus
// the rest of the first known word, the rest selected, so typing on refines it and Tab accepts it.
// Keys it does not complete go to the owner's KeyDown handler first.
class TextFieldAutocomplete : public QLineEdit {
    Q_OBJECT
public:
    explicit TextFieldAutocomplete(QWidget* parent = nullptr);

    bool autocomplete() const { return m_autocomplete; }
    void setAutocomplete(bool on) { m_autocomplete = on; }
    bool tabKeyAutocompletes() const { return m_tabKeyAutocompletes; }
    void setTabKeyAutocompletes(bool on) { m_tabKeyAutocompletes = on; }

    // Not owned; the source outlives the field (the store lives for the whole run).
    TextAutocompleteSource* autocompleteSource() const { return m_source; }
    void setAutocompleteSource(TextAutocompleteSource* source) { m_source = source; }

    // Used by every field whose own source is not set.
    static TextAutocompleteSource* globalAutocompleteSource();
    static void setGlobalAutocompleteSource(TextAutocompleteSource* source);

    // Keys every field types as a plain field would, never completing or reporting them.
    static void addSpecialCharacters(const QStringList& characters);

    // The owner's answer for a key the field did not complete (Return is "\r", Tab "\t", Backspace "\b",
    // the arrow keys the characters 28 to 31); true means the key is dealt with.
    using KeyDownHandler = std::function<bool(const QString& key)>;
    void setKeyDownHandler(KeyDownHandler handler) { m_keyDown = std::move(handler); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True when the key is dealt with and the plain field must not see it.
    bool handleKey(const QString& key);

    bool m_autocomplete = true;
    bool m_tabKeyAutocompletes = true;
    TextAutocompleteSource* m_source = nullptr;
    KeyDownHandler m_keyDown;
};
