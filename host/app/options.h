#pragma once
// Command-line options of kavri-crm.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct AppOptions {
    QString page;          // --page ID: open on this page (development)
    QString theme;         // --theme light|dark (development)
    QString nav;           // --nav left|right|top|bottom (development)
    bool overlay = false;  // --overlay: open the "Ещё" overlay (development, screenshots)
    QString serviceUrl;    // --service URL
    std::optional<QString> demo;   // --demo [small|large]
    QString dumpSheet;     // --dump-sheet FILE
    QString document;      // --document FILE: an account document read from a file
    QString dumpPage;      // --dump-page ID: print the page as JSON, no window
    QDateTime now;         // --now ISO-8601: the clock (invalid: the system clock)
    int weekOffset = 0;    // --week-offset N (calendar)
    qint64 room = 0;       // --room all|none|ID (calendar filter: 0, -1, the room)
    qint64 student = 0;    // --student ID (journal)
    QString month;         // --month YYYY-MM
    QString role;          // --role owner|teacher
    QString exportKind;    // --export backup|students|report:YYYY-MM: write the file, no window
    QString out;           // --out PATH: the file (or the folder) --export writes
    QString screenshot;    // --screenshot FILE: save the drawn window as PNG and quit
    int screenshotDelayMs = 1500;
    bool selfTest = false; // --self-test: load the interface, quit, non-zero on QML errors
    int width = 0;         // --width / --height: initial window size (screenshots)
    int height = 0;
    QString error;         // set when the arguments cannot be understood
};

// `pageIds`: the ids --page accepts (the shell's page table).
AppOptions parseOptions(const QStringList &args, const QStringList &pageIds);
QString usageText();
