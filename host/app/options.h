#pragma once
// Command-line options of kavri-crm.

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
