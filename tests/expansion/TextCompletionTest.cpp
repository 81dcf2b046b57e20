/*
 * Feeds single keys to completeKey and checks the action it picks, the field it hands back and the
 * prefixes it looks up. Each case is one independent call: the field before the key carries all
 * the state, so a run of typing is written as several cases that start where the previous one
 * ended. A scripted source stands in for the dictionary and records the lookups, which also shows
 * when none may happen.
 */
#include "expansion/TextCompletion.h"

#include "store/TextAutocompleteSource.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// Answers set per prefix; remembers what it was asked.
class ScriptedSource : public TextAutocompleteSource {
public:
    explicit ScriptedSource(QHash<QString, QString> answers) : m_answers(std::move(answers)) {}
    void addWordToDictionary(const QString&) override {}
    // Records the prefix before answering. A prefix that was not scripted gets a null string,
    // which stands for no match.
    QString returnMatch(const QString& prefix) override {
        asked.append(prefix);
        return m_answers.value(prefix);
    }
    QStringList asked;

private:
    QHash<QString, QString> m_answers;
};

struct KeyCase {
    const char* name;
    FieldText before;
    QString key;
    // Written in braces, the values are completion on or off, Tab accepting or not, and the list
    // of special keys.
    CompletionSettings settings;
    QHash<QString, QString> answers;
    CompletionAction action;
    // Text, selection start and selection length. Compared only for Complete and Accept; in the
    // other cases it merely repeats the field before the key.
    FieldText after;
    QStringList asked;
};

const QString tab = QStringLiteral("\t");
const QString returnKey = QStringLiteral("\r");

} // namespace

// The prefix looked up is the text left of the selection plus the key, so the selected part does
// not count. With abXYZ, the caret at 2 and the key c, the source is asked for abc; its answer
// abcdef becomes the whole text, with the three letters from 3 on selected.
TEST(TextCompletion, OneKeyAtATime) {
    // The keys are in lower case and the answers are capitalised on purpose: typing w must give
    // work and not Work, so only the part of the answer after the prefix may be used.
    const QHash<QString, QString> work{{QStringLiteral("w"), QStringLiteral("Work")},
                                       {QStringLiteral("wo"), QStringLiteral("Work")},
                                       {QStringLiteral("work"), QStringLiteral("Work")}};
    // The default settings, under which letters complete and Tab accepts.
    const CompletionSettings on;
    const KeyCase cases[] = {
        {"typed letters keep their case, the rest is selected",
         {"", 0, 0},
         "w",
         on,
         work,
         CompletionAction::Complete,
         {"work", 1, 3},
         {"w"}},
        {"typing on over the selection refines it",
         {"work", 1, 3},
         "o",
         on,
         work,
         CompletionAction::Complete,
         {"work", 2, 2},
         {"wo"}},
        {"the last missing letter adds nothing, so it is typed",
         {"work", 3, 1},
         "k",
         on,
         work,
         CompletionAction::Report,
         {"work", 3, 1},
         {"work"}},
        {"Tab takes a shown completion", {"work", 1, 3}, tab, on, work, CompletionAction::Accept, {"work", 4, 0}, {}},
        {"Tab with nothing selected is a key like any other",
         {"work", 4, 0},
         tab,
         on,
         work,
         CompletionAction::Report,
         {"work", 4, 0},
         {"work\t"}},
        {"Tab never accepts when switched off",
         {"work", 1, 3},
         tab,
         {true, false, {}},
         work,
         CompletionAction::Report,
         {"work", 1, 3},
         {"w\t"}},
        {"Return with a completion shown reaches the owner",
         {"work", 2, 2},
         returnKey,
         on,
         work,
         CompletionAction::Report,
         {"work", 2, 2},
         {"wo\r"}},
        {"a completion in the middle replaces what stood right of the caret",
         {"abXYZ", 2, 0},
         "c",
         on,
         {{"abc", "abcdef"}},
         CompletionAction::Complete,
         {"abcdef", 3, 3},
         {"abc"}},
        {"no completion in the middle leaves the text to the plain field",
         {"abXYZ", 2, 0},
         "c",
         on,
         {},
         CompletionAction::Report,
         {"abXYZ", 2, 0},
         {"abc"}},
        {"completion off asks nothing",
         {"", 0, 0},
         "w",
         {false, true, {}},
         work,
         CompletionAction::Report,
         {"", 0, 0},
         {}},
        {"a special key is typed, in either case",
         {"", 0, 0},
         "X",
         {true, true, {"x"}},
         {{"X", "Xmas"}},
         CompletionAction::TypeNormally,
         {"", 0, 0},
         {}},
        {"an answer shorter than the prefix is no completion",
         {"ab", 2, 0},
         "%",
         on,
         {{"ab%", "ab"}},
         CompletionAction::Report,
         {"ab", 2, 0},
         {"ab%"}},
        {"an answer that does not begin with the prefix is no completion",
         {"a", 1, 0},
         "_",
         on,
         {{"a_", "abc"}},
         CompletionAction::Report,
         {"a", 1, 0},
         {"a_"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source(c.answers);
        // The source lives only for this case, so its list holds the lookups of this one key.
        const CompletionStep step = completeKey(c.before, c.key, c.settings, &source);
        EXPECT_EQ(step.action, c.action);
        if (c.action == CompletionAction::Complete || c.action == CompletionAction::Accept) {
            EXPECT_EQ(step.field.text, c.after.text);
            EXPECT_EQ(step.field.selectionStart, c.after.selectionStart);
            EXPECT_EQ(step.field.selectionLength, c.after.selectionLength);
        }
        // Compares the full list, so an extra lookup fails too. An empty list means the key was
        // settled without the source, as when Tab accepts or a special key is typed.
        EXPECT_EQ(source.asked, c.asked);
    }
}

// A null source is allowed: even a letter that could extend the text is then passed on as Report.
TEST(TextCompletion, WithoutSourceEveryKeyIsReported) {
    const CompletionStep step = completeKey({"wo", 2, 0}, QStringLiteral("r"), {}, nullptr);
    EXPECT_EQ(step.action, CompletionAction::Report);
}
