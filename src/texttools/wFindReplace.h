#pragma once

#include "platform/RegEx.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class pSearchMenu;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSyntaxHighlighter;

// Search and Replace: finds the next match of a literal text or a pattern in an editor's text,
// replaces it or every match, and keeps named searches in the library. Deletes itself when closed.
class wFindReplace : public QWidget {
    Q_OBJECT
public:
    explicit wFindReplace(QWidget* parent = nullptr);
    ~wFindReplace() override;

    // The Search and Replace command: the window kept in windowSearch (made when there is none) shows
    // with the editor's selected text as its Find text.
    static wFindReplace* searchAndReplace(QPointer<wFindReplace>& windowSearch, QPlainTextEdit* source);

    // The editor searched and changed; set by the opener.
    QPointer<QPlainTextEdit> source;
    // Where the match that Find selected last starts; -1 while the search has selected none.
    qsizetype lastposition = -1;
    bool caseSensitive = false;
    bool opened = false;

    bool hasSearch() const { return m_search.has_value(); }
    // Forgets the current search; the next Find starts a new one from the start of the text.
    void dropSearch();

    QLabel* Label3;
    pSearchMenu* pSearch;
    QPushButton* bFind;
    QLabel* Label1;
    QPlainTextEdit* tFind;
    QCheckBox* cCaseSensitive;
    QCheckBox* cRegEx;
    QLabel* Label2;
    QPlainTextEdit* tReplace;
    QPushButton* bReplace;
    QPushButton* bReplaceAll;

    void doSearch();
    void doReplace();
    void doReplaceAll();

    void tFind_TextChange();
    void cCaseSensitive_Action();
    void cRegEx_Action();
    void pSearch_reloadEntries();
    void pSearch_Change(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Fields {
        QString search;
        QString replace;
        bool caseSensitive = false;
        bool operator==(const Fields&) const = default;
    };
    Fields fields() const;
    void updateSelectedText(qsizetype start, qsizetype length);
    void updatePreference();
    void saveChosenSearch();
    void addSearch();

    std::optional<RegEx> m_search;
    // Where the next Find looks on in the current text.
    qsizetype m_next = 0;
    // The match that Find selected is still there to replace.
    bool m_matchSelected = false;
    QString m_findText;
    Fields m_chosen;
    QSyntaxHighlighter* m_highlighter = nullptr;
};
