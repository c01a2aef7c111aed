#pragma once
// The base of every page model: the `app` a view hands in, the current document, the
// update operation, questions to the user and a hook that runs on every document change.
//
//     class RoomsPage : public PageModel {
//         Q_OBJECT
//         QML_ELEMENT
//         ...
//     protected:
//         void onDocumentChanged() override { rederive(); }
//     };
//
// A page model is made fresh each time its page opens; the view sets `app: App`.

#include "service/document/accountdocument.h"
#include "shell/root/appcontext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class DayWatch;

class PageModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AppContext *app READ app WRITE setApp NOTIFY appChanged)
public:
    explicit PageModel(QObject *parent = nullptr);
    ~PageModel() override;

    AppContext *app() const { return m_app; }
    void setApp(AppContext *app);

    // The current document; the document defaults while there is none.
    const AccountDocument &document() const;
    bool canUpdate() const;
    // Makes `next` current at once and saves it; `done` runs when the save has ended,
    // unless this model is gone by then. Nothing happens without a session.
    void update(AccountDocument next, std::function<void()> done = {});
    // A yes/no question. `yes` runs only on consent, while this model still exists and
    // `stillWanted` (when given) holds at the time of the answer: the answer may come
    // after the page closed, or after the thing asked about is gone.
    void confirm(const QString &question, std::function<void()> yes,
                 std::function<bool()> stillWanted = {});
    // A message box.
    void message(const QString &text) const;

signals:
    void appChanged();
    // After onDocumentChanged() has run; record editors follow it.
    void currentDocumentChanged();

protected:
    // Runs once the app is set and after every change of the current document.
    virtual void onDocumentChanged() {}
    // For a page that shows today: from the first call on (once the app is set), `changed`
    // runs again on the first minute of a new day, so a page left open past midnight moves
    // on by itself.
    void followDay(std::function<void()> changed);

private:
    void handleDocumentChanged();

    QPointer<AppContext> m_app;
    std::unique_ptr<DayWatch> m_day;
};
