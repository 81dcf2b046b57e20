/*
 * Checks how numbered fields such as $1 and the tokens {date} and {time} are filled in, and where
 * the caret offset ends up. The table test builds a new prompter and helper for each row, sets the
 * offset, runs the substitution, then reads back the text, the offset and what the prompter
 * recorded. The other two tests keep one helper over several calls, because they check what
 * carries over between calls: the choice made in the prompt, and the locale used for dates.
 */
#include "ExpanderTestSupport.h"
#include "expansion/TextExpanderHelper.h"

#include <gtest/gtest.h>

using namespace expander_test;

class PlaceholderFillingTest : public BritishLocale {};

TEST_F(PlaceholderFillingTest, FillsFieldsAndTokensAndKeepsTheCaretInStep) {
    const struct {
        const char* name;
        QString text;
        // The offset is not limited to the text: 50 and 99 come back unchanged from much shorter
        // texts, and -1 stays -1 when nothing is filled in.
        int caret;
        // A field without an entry here is filled with nothing: a$5b becomes ab, with the caret at
        // 1 where the field stood.
        QMap<QString, QString> answers;
        QString filled;
        // A caret that is moved lands at the start of the replaced part plus the length of its
        // value. In "Hello $1, bye" the field starts at 6 and Ann has three letters, which gives
        // 9.
        int caretAfter;
        QStringList asked; // empty: no prompt
    } rows[] = {
        {"plain text", QStringLiteral("plain $ text"), -1, {}, QStringLiteral("plain $ text"), -1, {}},
        {"plain text keeps its offset", QStringLiteral("plain"), 3, {}, QStringLiteral("plain"), 3, {}},
        // $1 goes first and moves the caret after its value; $2 lies too far before it to move it again.
        {"each field is asked once, in ascending order",
         QStringLiteral("$2 and $1, then $1"),
         0,
         {{QStringLiteral("$1"), QStringLiteral("A")}, {QStringLiteral("$2"), QStringLiteral("B")}},
         QStringLiteral("B and A, then A"),
         8,
         {QStringLiteral("$1"), QStringLiteral("$2")}},
        {"one digit makes a field",
         QStringLiteral("$12 costs $x and $"),
         50,
         {{QStringLiteral("$1"), QStringLiteral("9")}},
         QStringLiteral("92 costs $x and $"),
         50,
         {QStringLiteral("$1")}},
        {"tokens without fields",
         QStringLiteral("Today {date} at {time}"),
         99,
         {},
         QStringLiteral("Today 04/03/2025 at 09:05"),
         99,
         {}},
        {"an empty value removes its field",
         QStringLiteral("a$5b"),
         -1,
         {},
         QStringLiteral("ab"),
         1,
         {QStringLiteral("$5")}},
        // The caret lands after the value of the first occurrence, not at the end of the text.
        {"offset -1 and a field before the end",
         QStringLiteral("Hello $1, bye"),
         -1,
         {{QStringLiteral("$1"), QStringLiteral("Ann")}},
         QStringLiteral("Hello Ann, bye"),
         9,
         {QStringLiteral("$1")}},
        {"offset 0 and a date further on", QStringLiteral("x {date}"), 0, {}, QStringLiteral("x 04/03/2025"), 12, {}},
        {"an offset well past a field is not shifted",
         QStringLiteral("$1 is here and more"),
         15,
         {{QStringLiteral("$1"), QStringLiteral("LONGVALUE")}},
         QStringLiteral("LONGVALUE is here and more"),
         15,
         {QStringLiteral("$1")}},
        {"an offset one past a field follows it",
         QStringLiteral("$1 is here"),
         3,
         {{QStringLiteral("$1"), QStringLiteral("LONG")}},
         QStringLiteral("LONG is here"),
         4,
         {QStringLiteral("$1")}},
        // Both token steps look at the text before either token is replaced.
        {"date then time", QStringLiteral("{date} {time}"), -1, {}, QStringLiteral("04/03/2025 09:05"), 12, {}},
        {"a date typed into a value",
         QStringLiteral("due: $1"),
         0,
         {{QStringLiteral("$1"), QStringLiteral("on {date}")}},
         QStringLiteral("due: on 04/03/2025"),
         18,
         {QStringLiteral("$1")}},
        // Values go in as typed: one holding a later field takes that field's value, anything else stays.
        {"a later field inside a value",
         QStringLiteral("$1 / $2"),
         -1,
         {{QStringLiteral("$1"), QStringLiteral("$2")}, {QStringLiteral("$2"), QStringLiteral("two")}},
         QStringLiteral("two / two"),
         3,
         {QStringLiteral("$1"), QStringLiteral("$2")}},
        {"dollars and backslashes in a value",
         QStringLiteral("[$1]"),
         -1,
         {{QStringLiteral("$0"), QStringLiteral("zero")},
          {QStringLiteral("$1"), QStringLiteral(R"(C:\temp \$ $0 \1 $&)")}},
         QStringLiteral(R"([C:\temp \$ $0 \1 $&])"),
         20,
         {QStringLiteral("$1")}},
        // Tokens are found as the replacement finds them, letter case ignored, so caret and text agree.
        {"a token in capitals", QStringLiteral("{DATE}!"), -1, {}, QStringLiteral("04/03/2025!"), 10, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new prompter per row, so the count of prompts and the recorded keys belong to this row
        // alone.
        FakePrompter prompter;
        prompter.answers = row.answers;
        // Filling in a given text needs no database, and the fixed clock keeps the expected date
        // and time the same on every run.
        TextExpanderHelper expander(nullptr, &prompter, fixedNow);
        // Must come before the substitution, which reads this offset and updates it in place.
        expander.setCursorPosition(row.caret);
        EXPECT_EQ(expander.substituteplaceholders(row.text), row.filled);
        EXPECT_EQ(expander.cursorPosition(), row.caretAfter);
        // One prompt covers all fields of a text, so the count is 1 even for the rows with two
        // fields.
        EXPECT_EQ(prompter.asked, row.asked.isEmpty() ? 0 : 1);
        if (prompter.asked) {
            // The prompt is shown the text as it was passed in, with its fields still unfilled.
            EXPECT_EQ(prompter.sample, row.text);
            EXPECT_EQ(prompter.keys, row.asked);
            // Expects one empty value for each key asked, so the two lists must have the same
            // length.
            EXPECT_EQ(prompter.valuesShown, QStringList(row.asked.size(), QString()));
            EXPECT_TRUE(prompter.openWhileAsked);
        }
        // Checked for rows without a prompt too: once the call is over, no prompt may still count
        // as open.
        EXPECT_FALSE(PlaceholderPrompter::anyOpen());
    }
}

TEST_F(PlaceholderFillingTest, TheWayOutOfThePromptIsKeptUntilTheNextPrompt) {
    FakePrompter prompter;
    prompter.copyToClipboard = true;
    TextExpanderHelper expander(nullptr, &prompter, fixedNow);
    expander.substituteplaceholders(QStringLiteral("$1"));
    EXPECT_TRUE(expander.clipboardmode());
    // A text without fields raises no prompt, so the earlier choice has to survive this call.
    expander.substituteplaceholders(QStringLiteral("no fields"));
    EXPECT_TRUE(expander.clipboardmode());
    prompter.copyToClipboard = false;
    // This text does prompt, and the new choice replaces the old one.
    expander.substituteplaceholders(QStringLiteral("$2"));
    EXPECT_FALSE(expander.clipboardmode());
}

TEST_F(PlaceholderFillingTest, DateAndTimeFollowTheLocale) {
    // No prompter is needed, as the text holds tokens but no fields.
    TextExpanderHelper expander(nullptr, nullptr, fixedNow);
    const QString british = expander.substituteplaceholders(QStringLiteral("{date} {time}"));
    // The default locale is shared by the whole process. Changing it between two calls on the same
    // helper shows that the format is picked at each call and not when the helper is built.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = expander.substituteplaceholders(QStringLiteral("{date} {time}"));
    EXPECT_EQ(british, QStringLiteral("04/03/2025 09:05"));
    EXPECT_EQ(german, QStringLiteral("04.03.25 09:05"));
}
