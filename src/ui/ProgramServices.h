#pragma once

#include <atomic>

class IdleLockTimer;
class Keychain;
class LanguageColorizer;
class QString;
class QWidget;
class SnippetsDatabase;

// What windows need from the running program. The program's root implements it and registers itself
// while it runs; windows reach it through instance() and never see the root itself.
class ProgramServices {
public:
    // The running program; null before it is made and after it is gone.
    static ProgramServices* instance();
    // The open library of the running program, and one of its preferences (empty without a library).
    static SnippetsDatabase* library();
    static QString preference(const QString& key);
    static void setPreference(const QString& key, const QString& value);
    // Activity keeps the idle lock away: the timer starts its period again (nothing without a timer).
    static void restartIdleTimer();

    virtual SnippetsDatabase* currentLibrary() const = 0;
    // Null before the open step has made it.
    virtual IdleLockTimer* idleLockTimer() const = 0;
    // Where the library key is kept between runs; null when there is none.
    virtual Keychain* libraryKeychain() const = 0;
    // The word-colouring definitions of regular expressions and of shortcuts; null when they could not be read.
    virtual const LanguageColorizer* regExColorizer() const = 0;
    virtual const LanguageColorizer* verbatixColorizer() const = 0;
    // Set while a text command runs; the idle lock waits for it to end.
    virtual std::atomic<bool>& textCommandRunning() = 0;
    // Locked: a password prompt is open.
    virtual bool isLocked() const = 0;
    // True while the idle lock closes the main window, which must not quit the program then.
    virtual bool isClosingForLock() const = 0;
    virtual void quitProgram() = 0;
    // Documents that arrived while the library was busy are handed over now.
    virtual void deliverPendingDocuments() = 0;

    // The main window, for the windows that hand it their results. The three calls that make a snippet open it
    // again when it was closed.
    virtual QWidget* mainWindowIfOpen() const = 0;
    virtual void newSnippetFromFile(const QString& file) = 0;
    virtual void newSnippetFromShell() = 0;
    // A new snippet holding the text, marked changed; false when no snippet could be made (already reported).
    virtual bool newChangedSnippet(const QString& text) = 0;
    // The stored expansions changed: the main window's Expand menu lists them afresh.
    virtual void expansionsChanged() = 0;

protected:
    ProgramServices() = default;
    virtual ~ProgramServices() = default;
    ProgramServices(const ProgramServices&) = delete;
    ProgramServices& operator=(const ProgramServices&) = delete;

    // The root names itself as it is made, and null as it goes.
    static void setInstance(ProgramServices* services);
};
