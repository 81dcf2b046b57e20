/*
 * Keeps at most one frameless modal window that shows a sentence, a link set at its end and an OK
 * button. A request returns the open window or builds one, which the caller still has to show. OK
 * accepts the dialog, which deletes it; the guarded pointer then reads null, so the next request
 * builds a new one.
 */
#include "app/wCredits.h"

#include "ui/LinkLabel.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QUrl>

namespace {
QPointer<wCredits>& openWindow() {
    static QPointer<wCredits> window;
    return window;
}
} // namespace

// The parent counts only when a window is built; one already open keeps the parent it has.
wCredits* wCredits::instance(QWidget* parent) {
    if (!openWindow())
        openWindow() = new wCredits(parent);
    return openWindow();
}

wCredits* wCredits::instanceIfOpen() {
    return openWindow();
}

QString wCredits::webAddress() {
    return QStringLiteral(VERBATIX_WKHTMLTOPDF_ADDRESS);
}

QString wCredits::shortWebAddress() {
    return QUrl(webAddress()).host() + QLatin1Char('/');
}

wCredits::wCredits(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("wCredits"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("Credits"));
    setFixedSize(358, 131);

    Label1 = new QLabel(QStringLiteral("This app uses wkhtmltopdf command line tool. You can get more information "
                                       "(including the C library and source code) from "),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 20, 318, 59);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label2 = new LinkLabel(shortWebAddress(), Label1);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = font();
    bold.setBold(true);
    Label2->setFont(bold);
    connect(Label2, &LinkLabel::pressed, this, [] { QDesktopServices::openUrl(QUrl(webAddress())); });
    // Measures the link, so it has to come after the link's text and bold font are set.
    placeLink();

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(258, 91, 80, 24);
    PushButton1->setDefault(true);
    QFont small = font();
    small.setPixelSize(11);
    PushButton1->setFont(small);
    connect(PushButton1, &QPushButton::clicked, this, &QDialog::accept);
}

// QDialog's close event goes through reject too, so a plain close request is refused just as
// Escape is.
void wCredits::reject() {}

// The link reads as the last words of the sentence, so it sits where the wrapped text ends.
void wCredits::placeLink() {
    // The label does not tell where its lines end, so the sentence is wrapped again here with the
    // same font and width.
    QTextLayout layout(Label1->text(), Label1->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    QTextLine last;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(Label1->width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        last = line;
    }
    layout.endLayout();
    const QSize size = Label2->sizeHint();
    // The sentence ends in a blank, which the line's width already holds.
    int x = last.isValid() ? int(last.naturalTextWidth()) : 0;
    int top = last.isValid() ? int(last.y()) : 0;
    // The label is 318 wide: a last line ending at 290 has no room for a link 60 wide (350), which
    // then starts the next line at 0.
    if (x + size.width() > Label1->width()) {
        x = 0;
        top += last.isValid() ? int(last.height()) : 0;
    }
    Label2->setGeometry(x, top, size.width(), size.height());
}
