/*
 * Shows a frameless, application-modal about window, one at a time. instance() builds it or
 * returns the open one through a shared guarded pointer, which empties itself when closing deletes
 * the window. The constructor places the children at fixed pixel positions and sets the first
 * quotation; a press on the quotation brings the next, and the link runs the credits dialog on
 * top.
 */
#include "app/wAboutBox.h"

#include "app/wCredits.h"
#include "ui/LinkLabel.h"
#include "ui/PictureCanvas.h"
#include "ui/Pictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {
// QPointer turns null when the window is destroyed, so no code here has to reset it on closing.
QPointer<wAboutBox>& openBox() {
    static QPointer<wAboutBox> box;
    return box;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& frame, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(frame);
    // Vertical centring is added to whatever the caller passes; a label that needs another
    // vertical position must set its alignment again afterwards.
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = label->palette();
    // The window is painted white whatever the desktop theme, so the text colour is fixed too: a
    // dark theme's light text would vanish on it.
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}
} // namespace

wAboutBox* wAboutBox::instance() {
    // While a window is open, a further call only returns it and neither shows nor raises it
    // again.
    if (!openBox()) {
        openBox() = new wAboutBox(QApplication::activeWindow());
        openBox()->show();
    }
    return openBox();
}

// Null when no about window is open; unlike instance(), it never creates one.
wAboutBox* wAboutBox::instanceIfOpen() {
    return openBox();
}

QString wAboutBox::tagline() {
    return QStringLiteral("Your words, kept close and ready to paste.");
}

QString wAboutBox::copyrightLine() {
    return QStringLiteral("\u00a9 2026 The Verbatix authors");
}

wAboutBox::wAboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("wAboutBox"));
    // Closing destroys the window and its quotation cycle with it, so the next opening starts from
    // a freshly shuffled list.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("About Verbatix"));
    // The child positions below count on this size: the button ends at 500 + 80 = 580, as do the
    // wide labels at 232 + 348, which leaves 20 pixels at the right.
    setFixedSize(600, 271);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    cLogo = new PictureCanvas(this);
    cLogo->setObjectName(QStringLiteral("cLogo"));
    cLogo->setGeometry(20, 35, 200, 200);
    cLogo->setFocusPolicy(Qt::NoFocus);
    cLogo->setBackdrop(Pictures::VerbatixA1024());

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(500, 231, 80, 24);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &QDialog::close);

    lAppName = makeLabel(this, "lAppName", QRect(232, 20, 348, 33), Qt::AlignHCenter);
    lAppName->setText(QStringLiteral("Verbatix"));
    // The layout is drawn in pixels, so its type sizes are pixel sizes too.
    QFont nameFont = font();
    nameFont.setPixelSize(22);
    nameFont.setBold(true);
    lAppName->setFont(nameFont);

    lAppVersion = makeLabel(this, "lAppVersion", QRect(232, 97, 348, 20), Qt::AlignHCenter);
    lAppVersion->setText(
        versionText(VERBATIX_VERSION_MAJOR, VERBATIX_VERSION_MINOR, VERBATIX_VERSION_BUG, VERBATIX_VERSION_NONRELEASE));

    lCopyRight = makeLabel(this, "lCopyRight", QRect(296, 199, 284, 20), Qt::AlignLeft);
    lCopyRight->setText(copyrightLine());

    lLema = makeLabel(this, "lLema", QRect(232, 65, 348, 20), Qt::AlignHCenter);
    lLema->setText(tagline());
    QFont taglineFont = font();
    taglineFont.setBold(true);
    taglineFont.setItalic(true);
    lLema->setFont(taglineFont);

    lQuote = makeLabel(this, "lQuote", QRect(296, 129, 221, 58), Qt::AlignLeft);
    lQuote->setWordWrap(true);
    // Replaces the vertical centring from makeLabel(), so that short and long quotations start at
    // the same height.
    lQuote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont quoteFont = font();
    quoteFont.setPixelSize(11);
    lQuote->setFont(quoteFont);
    // QLabel has no signal for a mouse press, so eventFilter() watches for it.
    lQuote->installEventFilter(this);

    Label1 = new LinkLabel(QStringLiteral("(Credits)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(500, 200, 59, 20);
    QFont smallFont = font();
    smallFont.setPixelSize(11);
    Label1->setFont(smallFont);
    connect(Label1, &LinkLabel::pressed, this, &wAboutBox::Label1_MouseDown);

    // The copyright line's area reaches under the link; the link stays on top.
    Label1->raise();
    updateQuote();
}

void wAboutBox::updateQuote() {
    lQuote->setText(quotes.next());
}

void wAboutBox::keyPressEvent(QKeyEvent* event) {
    // Escape ends in close(), just as the OK button does; other keys keep QDialog's handling, such
    // as Return pressing the default button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool wAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lQuote && event->type() == QEvent::MouseButtonPress)
        updateQuote();
    // The press is passed on rather than swallowed, so the label still gets it.
    return QDialog::eventFilter(watched, event);
}

void wAboutBox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Without a frame a white box would melt into a light desktop; a hairline keeps its edge.
    QPainter painter(this);
    painter.setPen(QColor(200, 200, 205));
    // A one-pixel outline reaches one pixel past the rectangle's width and height. Shrunk from 600
    // x 271 to 599 x 270, its right and bottom lines fall on the last visible column and row.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void wAboutBox::Label1_MouseDown() {
    // exec() runs its own event loop, during which this window may be closed and deleted. The
    // guarded pointer then reads null, and activateWindow() is not called on a destroyed object.
    QPointer<wAboutBox> self(this);
    wCredits::instance(this)->exec();
    if (self)
        activateWindow();
}
