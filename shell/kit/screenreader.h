#pragma once
// What the views need to be read aloud: whether an assistive technology (a screen reader,
// a test driver) is attached, and names cut to the words a person would say.

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ScreenReader : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Composed names (a row's texts) are worked out only while something listens.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    explicit ScreenReader(QObject *parent = nullptr);
    ~ScreenReader() override;

    bool active() const { return m_active; }
    void accessibilityActiveChanged(bool active) override;

    // The text without the signs around its words: "📥 Импорт из Excel" → "Импорт из Excel",
    // "+ Новый ученик" → "Новый ученик", "✕" → "". Signs between words stay ("1 500 ₽").
    Q_INVOKABLE static QString spoken(const QString &text);
    // The spoken form of each part, the empty ones left out, joined by ", ".
    Q_INVOKABLE static QString joined(const QStringList &parts);

signals:
    void activeChanged();

private:
    bool m_active = false;
};
