/*
 * Checks how stored shortcuts are expanded by the three ways into the helper: keys typed into a
 * text area, a row ID, and a plain string. The typing tests use a small editor that offers each
 * key to the helper together with the area as it stands, then either applies the replacement it
 * gets back or inserts the key itself. The helper never changes the area: it returns a
 * replacement, and the caller applies it. Each test fills a temporary library first, except the
 * one that checks a helper without a database.
 */
#include "expansion/TextExpanderHelper.h"

#include "ExpanderTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace expander_test;

namespace {

// One-character strings, so that they can be joined with letters into the key sequences that the
// editor takes apart again.
const QString backspace(QChar(8));
const QString returnKey(QChar(13));
const QString left(QChar(28));
const QString right(QChar(29));

// A plain text area driven as its owner drives it: each key goes to the expander first, and a key the
// expander does not consume is inserted the way a text area inserts it.
class Editor {
public:
    // A negative caret means the end of the given text. The expander is held by reference and so
    // has to outlive the editor.
    Editor(TextExpanderHelper& expander, const QString& text = {}, qsizetype caret = -1) : m_expander(expander) {
        area.text = text;
        area.selectionStart = caret < 0 ? text.size() : caret;
    }

    TextSnapshot area;
    // Stays without a value until an expansion happens, which tells "nothing copied" apart from an
    // empty text.
    std::optional<QString> clipboard;

    // Sends one key at a time, since the expander builds up the word from single keys.
    void type(const QString& keys) {
        for (const QChar c : keys)
            key(QString(c));
    }

    // The expander sees the area as it is before the key takes effect. When it returns a
    // replacement, the key counts as consumed and is not inserted, which is why the Space that
    // ends a shortcut does not show up after the expansion.
    void key(const QString& key) {
        if (const auto replacement = m_expander.addText(key, area)) {
            // Only the expansion itself is copied, not the text around it.
            clipboard = replacement->text;
            area = replacement->appliedTo(area);
            return;
        }
        insert(key);
    }

    // The caret put somewhere else with the mouse, which the expander is not told of.
    void click(qsizetype position) {
        area.selectionStart = position;
        area.selectionLength = 0;
    }
    void select(qsizetype start, qsizetype length) {
        area.selectionStart = start;
        area.selectionLength = length;
    }

private:
    void insert(const QString& key) {
        // References into the area, so the branches below move the real caret.
        qsizetype& start = area.selectionStart;
        qsizetype& length = area.selectionLength;
        if (key == backspace) {
            // Without a selection, the character before the caret goes and the caret steps back.
            // Otherwise the selection goes; at position 0 with nothing selected that removes zero
            // characters.
            if (length == 0 && start > 0)
                area.text.remove(--start, 1);
            else
                area.text.remove(start, length);
        } else if (key == left) {
            // With a selection, Left only drops it and stays at its start; without one it moves
            // one back, but not below 0.
            start = std::max<qsizetype>(0, start - (length > 0 ? 0 : 1));
        } else if (key == right) {
            // With a selection, Right goes to its end: start 2 and length 2 give 4. The end of the
            // text is the limit.
            start = std::min(area.text.size(), start + (length > 0 ? length : 1));
        } else {
            const QString typed = key == returnKey ? QStringLiteral("\n") : key;
            area.text.replace(start, length, typed);
            start += typed.size();
        }
        // Done last, because the branches above still need the old length.
        length = 0;
    }

    TextExpanderHelper& m_expander;
};

// Stored without a caret offset, so the caret is expected after the expansion's 12 characters.
const QList<Stored> signature{{QStringLiteral("sig"), QStringLiteral("Best regards")}};

} // namespace

class TextExpanderHelperTest : public BritishLocale {};

// A Space that ends a tracked word looks the word up, and a match replaces it from where the word
// began. With "Hi " in the area and a stored offset of 5, the caret lands at 3 + 5 = 8. An offset
// of 99 is cut to the length of the whole text: ab put before xyz gives 5, which is past the
// expansion's own end.
TEST_F(TextExpanderHelperTest, ASpaceAfterAShortcutReplacesItWhereItWasTyped) {
    const struct {
        const char* name;
        QList<Stored> stored;
        QString before;
        qsizetype caret;
        // A function and not a string, so that a row can move the caret or change the area between
        // keys.
        std::function<void(Editor&)> typing;
        QString after;
        qsizetype caretAfter;
        bool expanded;
    } rows[] = {
        {"at the end of the text",
         signature,
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("sig ")); },
         QStringLiteral("Best regards"),
         12,
         true},
        {"the caret offset counts from the start of the expansion",
         {{QStringLiteral("sig"), QStringLiteral("Dear ,"), QStringLiteral("5")}},
         QStringLiteral("Hi "),
         -1,
         [](Editor& e) { e.type(QStringLiteral("sig ")); },
         QStringLiteral("Hi Dear ,"),
         8,
         true},
        {"an offset beyond the text leaves the caret at the end",
         {{QStringLiteral("sig"), QStringLiteral("ab"), QStringLiteral("99")}},
         QStringLiteral("xyz"),
         0,
         [](Editor& e) { e.type(QStringLiteral("sig ")); },
         QStringLiteral("abxyz"),
         5,
         true},
        {"in the middle of a line only the shortcut goes", signature, QStringLiteral("Hello world"), 6,
         [](Editor& e) { e.type(QStringLiteral("sig ")); }, QStringLiteral("Hello Best regardsworld"), 18, true},
        {"a word that is no shortcut is typed",
         signature,
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("sign ")); },
         QStringLiteral("sign "),
         5,
         false},
        {"letter case counts",
         signature,
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("Sig ")); },
         QStringLiteral("Sig "),
         4,
         false},
        {"the Space after a word starts the next one",
         signature,
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("word  sig ")); },
         QStringLiteral("word Best regards"),
         17,
         true},
        {"Backspace takes a letter off the word",
         {{QStringLiteral("abc"), QStringLiteral("ABC")}},
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("ab") + backspace + QStringLiteral("bc ")); },
         QStringLiteral("ABC"),
         3,
         true},
        {"Return inside a shortcut restarts the word",
         signature,
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("si") + returnKey + QStringLiteral("g ")); },
         QStringLiteral("si\ng "),
         5,
         false},
        {"an arrow key inside a shortcut restarts the word",
         signature,
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("si") + left + right + QStringLiteral("g ")); },
         QStringLiteral("sig "),
         4,
         false},
        {"an empty shortcut takes the Space that started the word",
         {{QString(), QStringLiteral("X")}},
         QStringLiteral("a"),
         -1,
         [](Editor& e) { e.type(QStringLiteral("  ")); },
         QStringLiteral("aX"),
         2,
         true},
        {"an empty shortcut after a letter rubbed out",
         {{QString(), QStringLiteral("X")}},
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("q") + backspace + QStringLiteral(" ")); },
         QStringLiteral("X"),
         1,
         true},
        {"an expansion that fills in to nothing",
         {{QStringLiteral("e"), QString()}},
         {},
         -1,
         [](Editor& e) { e.type(QStringLiteral("e ")); },
         QStringLiteral("e "),
         2,
         false},
        // The word is replaced only where it still stands, with the caret at its end.
        {"the caret moved before the word ended",
         signature,
         {},
         -1,
         [](Editor& e) {
             // The click is not reported, so g still joins the tracked word. In the area it lands
             // at 0 and gives gsi with the caret at 1. The tracked sig is not there, and the Space
             // is simply typed.
             e.type(QStringLiteral("si"));
             e.click(0);
             e.type(QStringLiteral("g "));
         },
         QStringLiteral("g si"),
         2,
         false},
        {"the text at the word's start changed",
         signature,
         {},
         -1,
         [](Editor& e) {
             e.type(QStringLiteral("si"));
             // After the g the area does hold sig with the caret right behind it, but from
             // position 2, while the word began at 0. A match elsewhere in the text must not be
             // replaced.
             e.area = {QStringLiteral("XYsi"), 4, 0};
             e.type(QStringLiteral("g "));
         },
         QStringLiteral("XYsig "),
         6,
         false},
        {"the caret no longer at the word's end",
         signature,
         {},
         -1,
         [](Editor& e) {
             e.type(QStringLiteral("sig"));
             // The word still stands at its start here; only the caret is wrong, so the Space goes
             // in after the s.
             e.click(1);
             e.type(QStringLiteral(" "));
         },
         QStringLiteral("s ig"),
         2,
         false},
        {"the word selected",
         signature,
         {},
         -1,
         [](Editor& e) {
             e.type(QStringLiteral("sig"));
             // With the word selected, the Space does what it does in a text area and overwrites
             // the selection.
             e.select(0, 3);
             e.type(QStringLiteral(" "));
         },
         QStringLiteral(" "),
         1,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new library per row keeps one row's shortcuts from matching in another.
        TempLibrary lib;
        store(*lib, row.stored);
        // Neither prompter nor clock is needed, as no text stored in these rows has fields or
        // tokens.
        TextExpanderHelper expander(&lib.database());
        Editor editor(expander, row.before, row.caret);
        row.typing(editor);
        EXPECT_EQ(editor.area.text, row.after);
        EXPECT_EQ(editor.area.selectionStart, row.caretAfter);
        EXPECT_EQ(editor.area.selectionLength, 0);
        // Only an expansion touches the clipboard.
        EXPECT_EQ(editor.clipboard.has_value(), row.expanded);
        if (row.expanded) {
            EXPECT_FALSE(editor.clipboard->isEmpty());
        }
        // The last key of each row is a Space that ends a word, so no word may still be tracked,
        // whether it was expanded or not.
        EXPECT_FALSE(expander.flag());
    }
}

// Runs typing, prompt and tokens together: the area and the clipboard must both receive the
// filled-in text, and the caret must take the lengths of the values into account.
TEST_F(TextExpanderHelperTest, PlaceholdersAreFilledInBeforeTheWordIsReplaced) {
    TempLibrary lib;
    // The first entry has no caret offset and the second has 0, so both ways of placing the caret
    // are covered with fields present.
    store(*lib, {{QStringLiteral("mail"), QStringLiteral("Dear $1, {date}")},
                 {QStringLiteral("at"), QStringLiteral("[$1] at {time}"), QStringLiteral("0")}});
    FakePrompter prompter;
    prompter.answers = {{QStringLiteral("$1"), QStringLiteral("Ann")}};
    TextExpanderHelper expander(&lib.database(), &prompter, fixedNow);
    Editor editor(expander, QStringLiteral("> "));
    editor.type(QStringLiteral("mail "));
    EXPECT_EQ(editor.area.text, QStringLiteral("> Dear Ann, 04/03/2025"));
    EXPECT_EQ(editor.area.selectionStart, editor.area.text.size());
    // The "> " that was already in the area is not part of what is copied.
    EXPECT_EQ(editor.clipboard, std::make_optional(QStringLiteral("Dear Ann, 04/03/2025")));
    // The token is still unfilled in the sample, so the prompt comes before the date is put in.
    EXPECT_EQ(prompter.sample, QStringLiteral("Dear $1, {date}"));

    // A Space typed while idle starts the next word, so it goes with the shortcut; offset 0 follows the
    // filled-in fields to after the time.
    editor.type(QStringLiteral(" at "));
    EXPECT_EQ(editor.area.text, QStringLiteral("> Dear Ann, 04/03/2025[Ann] at 09:05"));
    // Within the expansion, $1 starts at 1 and Ann moves the caret to 4. The time then starts at 9
    // and is five characters long, which moves it to 14, the end of the text.
    EXPECT_EQ(editor.area.selectionStart, editor.area.text.size());
}

// A null database is allowed, and each way in has its own answer for it: typing goes through as
// usual, a row ID gives no replacement, and a string comes back unchanged with its outer spaces.
TEST_F(TextExpanderHelperTest, WithoutADataSourceNothingExpands) {
    TextExpanderHelper expander(nullptr);
    Editor editor(expander);
    editor.type(QStringLiteral("sig "));
    EXPECT_EQ(editor.area.text, QStringLiteral("sig "));
    EXPECT_FALSE(editor.clipboard);
    EXPECT_FALSE(expander.expandWithExpansionID(QStringLiteral("1"), editor.area));
    EXPECT_EQ(expander.expandWithString(QStringLiteral(" sig ")), QStringLiteral(" sig "));
}

// This way in replaces nothing: the expansion is inserted at the selection start, and a selected
// part is kept behind it. With cd selected in abcdef, XYZ goes in at 2 and the caret ends at 2 + 3
// = 5 with no selection.
TEST_F(TextExpanderHelperTest, ExpansionByRowIDGoesInAtTheSelectionStart) {
    const TextSnapshot abcdef{QStringLiteral("abcdef"), 3, 0};
    const struct {
        const char* name;
        // Shortcut, text and, where given, the caret offset as a string, counted from the start of
        // the expansion: offset 1 at position 3 gives 4.
        Stored stored;
        TextSnapshot before;
        bool copyToClipboard;
        std::optional<TextSnapshot> after; // nothing: no expansion
        // The replacement is returned in this case as well. The mode only tells the caller that
        // the user chose the clipboard, so a caller has to check it before changing the area.
        bool clipboardOnly;
    } rows[] = {
        {"the caret inside a word",
         {QStringLiteral("x"), QStringLiteral("XYZ")},
         abcdef,
         false,
         TextSnapshot{QStringLiteral("abcXYZdef"), 6, 0},
         false},
        {"a stored caret offset",
         {QStringLiteral("x"), QStringLiteral("XYZ"), QStringLiteral("1")},
         abcdef,
         false,
         TextSnapshot{QStringLiteral("abcXYZdef"), 4, 0},
         false},
        {"the selected text stays after the expansion",
         {QStringLiteral("x"), QStringLiteral("XYZ")},
         TextSnapshot{QStringLiteral("abcdef"), 2, 2},
         false,
         TextSnapshot{QStringLiteral("abXYZcdef"), 5, 0},
         false},
        {"an expansion that fills in to nothing", {QStringLiteral("x"), QString()}, abcdef, false, std::nullopt, false},
        {"the prompt left with Copy to Clipboard",
         {QStringLiteral("x"), QStringLiteral("Hi $1")},
         abcdef,
         true,
         TextSnapshot{QStringLiteral("abcHi Bodef"), 8, 0},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempLibrary lib;
        // Another row is stored first, so a lookup that ignored the ID and took the first row
        // would fail.
        const QStringList ids = store(*lib, {{QStringLiteral("other"), QStringLiteral("other")}, row.stored});
        FakePrompter prompter;
        prompter.answers = {{QStringLiteral("$1"), QStringLiteral("Bo")}};
        prompter.copyToClipboard = row.copyToClipboard;
        TextExpanderHelper expander(&lib.database(), &prompter, fixedNow);
        // A word being tracked is dropped by the expansion.
        Editor editor(expander, row.before.text, row.before.selectionStart);
        // Leaves the helper with a started word. The expansion below is given the row's own
        // snapshot, not this editor's area.
        editor.type(QStringLiteral("w"));

        const auto replacement = expander.expandWithExpansionID(ids.at(1), row.before);
        // Checked before the early exit below, because the word has to be dropped even when the
        // expansion fills in to nothing.
        EXPECT_FALSE(expander.flag());
        EXPECT_TRUE(expander.stringToMatch().isEmpty());
        // Has to stop the test on a mismatch, since the lines below read both values.
        ASSERT_EQ(replacement.has_value(), row.after.has_value());
        if (!replacement)
            continue;
        const TextSnapshot applied = replacement->appliedTo(row.before);
        EXPECT_EQ(applied.text, row.after->text);
        EXPECT_EQ(applied.selectionStart, row.after->selectionStart);
        EXPECT_EQ(applied.selectionLength, 0);
        EXPECT_EQ(expander.clipboardmode(), row.clipboardOnly);
    }

    TempLibrary lib;
    TextExpanderHelper expander(&lib.database());
    // The library is empty, so the ID matches no row and no replacement comes back.
    EXPECT_FALSE(expander.expandWithExpansionID(QStringLiteral("42"), abcdef));
}

// The string is trimmed for the lookup, but a string that expands to nothing is returned exactly
// as given: " nope  " keeps its spaces, and so does "e ", whose stored text is empty. Spaces
// inside count, so "si g" does not find sig.
TEST_F(TextExpanderHelperTest, ExpansionOfATextNeedsNoTextArea) {
    TempLibrary lib;
    // A shortcut with a Space inside can be found by this way in, because the whole string is
    // looked up at once instead of word by word.
    store(*lib, {{QStringLiteral("sig"), QStringLiteral("Best regards")},
                 {QStringLiteral("New Snippet"), QStringLiteral("Untitled {date}")},
                 {QStringLiteral("hi"), QStringLiteral("Hello $1")},
                 {QStringLiteral("e"), QString()}});
    FakePrompter prompter;
    prompter.answers = {{QStringLiteral("$1"), QStringLiteral("you")}};
    const struct {
        QString text;
        QString expanded;
    } rows[] = {
        {QStringLiteral("  sig \t"), QStringLiteral("Best regards")},
        {QStringLiteral("New Snippet"), QStringLiteral("Untitled 04/03/2025")},
        {QStringLiteral("hi"), QStringLiteral("Hello you")},
        {QStringLiteral(" nope  "), QStringLiteral(" nope  ")},
        {QStringLiteral("e "), QStringLiteral("e ")},
        {QStringLiteral("si g"), QStringLiteral("si g")},
    };
    for (const auto& row : rows) {
        // A new helper per row, so no caret offset or tracked word carries over; the prompter can
        // be shared because its answers stay the same.
        TextExpanderHelper expander(&lib.database(), &prompter, fixedNow);
        EXPECT_EQ(expander.expandWithString(row.text), row.expanded) << row.text.toStdString();
    }
}
