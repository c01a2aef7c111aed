#pragma once
// Text written to files for other programs (the CSV exports). A lone UTF-16 surrogate, which
// a text typed or pasted on another device may hold, has no UTF-8 form: it is written as
// U+FFFD, the replacement character readers recognise, not as a "?" that reads as typed.

#include <QByteArray>
#include <QStringView>

QByteArray utf8ForFile(QStringView text);
