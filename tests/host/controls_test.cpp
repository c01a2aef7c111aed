// The program's own window (the demo studio on the embedded service, wired as `kavri-crm`
// runs it), offscreen, used as a person uses it: every drop-down is opened by a click where
// it is drawn, its list must be drawn with rows in it, and a click on a drawn entry chooses
// it; the keyboard opens, walks and closes it too. What is checked is the window's picture
// and what the pages then show, not a control's flags.

#include "host/app/program.h"
#include "tests/support/programwindow.h"
#include "host/app/selftest.h"
#include "host/platform/log.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"
#include "service/session/session.h"
#include "shell/theme/emojiglyph.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <optional>

class ControlsTest : public QObject, private programwindow::Driver {
    Q_OBJECT

private:
    Program program;

    // The document as the service has confirmed it, once the saves on their way are done.
    QString savedDocument()
    {
        service::Session *session = program.root().session();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!session->saving(), 10000); }();
        return QString::fromUtf8(session->document().toJson());
    }


    QQuickItem *showPage(const QString &page, const QString &name)
    {
        program.root().goToPage(page);
        // The same item twice in a row: a layout that changes (compact, another page)
        // makes its pages anew.
        QPointer<QQuickItem> it;
        for (int settled = 0; settled < 2;) {
            [&] { QTRY_VERIFY_WITH_TIMEOUT((it = item(name)) && it->isVisible() && it->width() > 0, 10000); }();
            if (!it)
                return nullptr;
            QTest::qWait(100);
            settled = it && item(name) == it ? settled + 1 : 0;
        }
        return it;
    }

    static QObject *popupOf(QQuickItem *select) { return select->property("popup").value<QObject *>(); }
    static QQuickItem *listOf(QQuickItem *select)
    {
        return popupOf(select)->property("contentItem").value<QQuickItem *>();
    }
    static QQuickItem *entryAt(QQuickItem *list, int index)
    {
        QQuickItem *d = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, d), Q_ARG(int, index));
        return d;
    }
    static QString shownText(QQuickItem *select)
    {
        return select->property("contentItem").value<QQuickItem *>()->property("text").toString();
    }
    static QRect sceneRect(QQuickItem *it)
    {
        return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())).toAlignedRect();
    }

    // Share of the pixels in `r` that stand apart from the area's most common colour:
    // glyphs drawn on the list's background.
    static double inkShare(const QImage &img, const QRect &r)
    {
        QHash<QRgb, int> counts;
        const QRect in = r.intersected(img.rect());
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x)
                ++counts[img.pixel(x, y) | 0xff000000];
        if (counts.isEmpty())
            return 0;
        QRgb common = counts.begin().key();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > counts[common])
                common = it.key();
        int ink = 0, all = 0;
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x) {
                const QRgb p = img.pixel(x, y);
                ++all;
                if (qAbs(qGray(p) - qGray(common)) > 60)
                    ++ink;
            }
        return double(ink) / all;
    }

    // Opens a drop-down with the mouse and checks the list as it is drawn: several rows
    // high (or all of a short list), inside the window, each row in view painted.
    QQuickItem *openByClick(QQuickItem *select)
    {
        click(select);
        QQuickItem *list = listOf(select);
        const int count = select->property("count").toInt();
        [&] {
            QTRY_VERIFY(popupOf(select)->property("opened").toBool());
            QVERIFY(count > 0);
            QQuickItem *first = entryAt(list, 0);
            QVERIFY2(first, "the list has no rows");
            QTRY_VERIFY2(list->height() >= std::min(count, 3) * first->height() - 1,
                         qPrintable(QStringLiteral("the list is %1 px high for %2 entries").arg(list->height()).arg(count)));
            const QRect drawn = sceneRect(list);
            QVERIFY2(QRect(QPoint(0, 0), w->size()).contains(drawn), "the list leaves the window");
            QTest::qWait(600);
            const QImage picture = w->grabWindow();
            if (const QString dir = qEnvironmentVariable("KAVRI_GRAB_DIR"); !dir.isEmpty())
                picture.save(dir + QLatin1Char('/') + select->objectName() + QLatin1Char('-')
                             + QString::number(w->width()) + QStringLiteral(".png"));
            for (int i = 0; i < count; ++i) {
                QQuickItem *row = entryAt(list, i);
                if (!row || !row->isVisible())
                    continue;
                const QRect r = sceneRect(row).intersected(drawn);
                if (r.height() < row->height() / 2)
                    continue;   // cut by the list's edge
                QVERIFY2(inkShare(picture, r) > 0.01, qPrintable(QStringLiteral("row %1 is blank").arg(i)));
            }
        }();
        return list;
    }

    // The first choosable entry other than the current one, counted from `from`.
    static int otherEntry(QQuickItem *select, QQuickItem *list, int from = 0)
    {
        const int count = select->property("count").toInt();
        const int current = select->property("currentIndex").toInt();
        for (int i = from; i < count; ++i) {
            QQuickItem *row = entryAt(list, i);
            if (i != current && (!row || row->isEnabled()))
                return i;
        }
        return current;   // a list of one: choosing it again must work too
    }

    // Clicks the drawn entry and checks the field now shows it, with the list closed.
    void chooseByClick(QQuickItem *select, QQuickItem *list, int index)
    {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 2 /* Contain */));
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = entryAt(list, index)));
        const QString text = row->property("text").toString();
        QVERIFY(!text.isEmpty());
        const QString name = select->objectName();
        QPointer<QQuickItem> chosenIn = select;
        click(row);
        // A choice may rebuild the row that holds the selector (the import's mapping).
        if (!chosenIn)
            QTRY_VERIFY((chosenIn = item(name)));
        QTRY_VERIFY(!popupOf(chosenIn)->property("visible").toBool());
        QCOMPARE(chosenIn->property("currentIndex").toInt(), index);
        QTRY_COMPARE(shownText(chosenIn), text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(programwindow::start(program, {QStringLiteral("--demo"), QStringLiteral("--page"), QStringLiteral("dash"),
                                                   QStringLiteral("--width"), QStringLiteral("1200"),
                                                   QStringLiteral("--height"), QStringLiteral("800")}));
        w = program.window();
    }

    void dropDownOpensAndTakesAClick_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opener");   // a button that shows the selector first
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("schedule: who") << "schedule" << "" << "whoSelect" << 1200;
        QTest::newRow("schedule: room") << "schedule" << "" << "roomSelect" << 1200;
        QTest::newRow("calendar: room filter") << "calendar" << "" << "roomFilter" << 1200;
        QTest::newRow("journal: student") << "journal" << "" << "studentChoice" << 1200;
        QTest::newRow("groups: new group's teacher") << "groups" << "" << "newGroupTeacher" << 1200;
        QTest::newRow("groups: a group's teacher") << "groups" << "" << "groupTeacher_" << 1200;   // a name's start: the first row's
        QTest::newRow("finance: kind") << "finance" << "" << "kindSelect" << 1200;
        QTest::newRow("finance: category") << "finance" << "" << "categorySelect" << 1200;
        QTest::newRow("leads: source") << "leads" << "newLeadButton" << "leadSource" << 1200;

        QTest::newRow("compact, dark: schedule who") << "schedule" << "" << "whoSelect" << -380;
        QTest::newRow("500: finance category") << "finance" << "" << "categorySelect" << 500;
        QTest::newRow("900: journal student") << "journal" << "" << "studentChoice" << 900;
    }
    void dropDownOpensAndTakesAClick()
    {
        QFETCH(QString, page);
        QFETCH(QString, opener);
        QFETCH(QString, name);
        QFETCH(int, width);   // negative: in the dark theme
        const QSize old = w->size();
        const bool dark = width < 0;
        if (dark)
            program.root().toggleTheme();
        w->resize(std::abs(width), old.height());
        QTRY_COMPARE(w->width(), std::abs(width));
        auto restore = qScopeGuard([&] {
            if (dark)
                program.root().toggleTheme();
            w->resize(old);
        });
        QQuickItem *select = nullptr;
        if (!opener.isEmpty()) {
            click(showPage(page, opener));
            QTRY_VERIFY((select = item(name)) && select->isVisible() && select->height() > 0);
        } else if (name.endsWith(QLatin1Char('_'))) {
            showPage(page, QStringLiteral("%1Page").arg(page));
            QTRY_VERIFY((select = firstNamed(name)) && select->height() > 0);
        } else {
            select = showPage(page, name);
        }
        QVERIFY(select);
        QQuickItem *list = openByClick(select);
        if (QTest::currentTestFailed())
            return;
        const int choice = otherEntry(select, list);
        QVERIFY(choice >= 0);
        chooseByClick(select, list, choice);
    }

    // The import's column mapping, in its dialog over the window.
    void importMappingOpensAndTakesAClick()
    {
        click(showPage(QStringLiteral("students"), QStringLiteral("importButton")));
        QObject *importModel = nullptr;
        QTRY_VERIFY((importModel = w->findChild<QObject *>(QStringLiteral("importModel"))));
        const QString sheet = QFINDTESTDATA("../fixtures/import/kavri-template.xlsx");
        QMetaObject::invokeMethod(importModel, "readFile", Q_ARG(QString, sheet));
        QQuickItem *select = nullptr;
        QTRY_VERIFY((select = item(QStringLiteral("mapping_1"))) && select->isVisible() && select->height() > 0);
        QQuickItem *list = openByClick(select);
        if (QTest::currentTestFailed())
            return;
        chooseByClick(select, list, otherEntry(select, list));
        QTest::keyClick(w, Qt::Key_Escape);
    }

    // Escape closes each dialog as its backdrop does: the student editor without saving,
    // the lead card with its note saved first; and the navigation's "Ещё" overlay.
    void escapeClosesDialogs()
    {
        // The student editor: a name typed and Escape: nothing changes.
        showPage(QStringLiteral("students"), QStringLiteral("cardName"));
        QQuickItem *card = firstNamed(QStringLiteral("cardName"));
        QVERIFY(card);
        const QString name = card->property("text").toString();
        const QString before = savedDocument();
        click(card);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = item(QStringLiteral("editorName"))) && field->hasActiveFocus());
        typeText(QStringLiteral("zzz"));
        QTRY_COMPARE(field->property("text").toString(), name + QStringLiteral("zzz"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("studentEditor")));
        QCOMPARE(savedDocument(), before);
        QCOMPARE(firstNamed(QStringLiteral("cardName"))->property("text").toString(), name);

        // The import dialog.
        click(item(QStringLiteral("importButton")));
        QTRY_VERIFY(item(QStringLiteral("importDialog")));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("importDialog")));

        // The lead card: a note typed, then Escape: the note is kept.
        showPage(QStringLiteral("leads"), QStringLiteral("kanban"));
        QQuickItem *lead = nullptr;
        QTRY_VERIFY((lead = firstNamed(QStringLiteral("leadCard_"))));
        click(lead);
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = item(QStringLiteral("noteField"))) && note->isVisible());
        click(note);
        QTRY_VERIFY(note->hasActiveFocus());
        QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
        typeText(QStringLiteral(" позвонить в среду"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("leadDialog")));
        QVERIFY2(savedDocument().contains(QStringLiteral(" позвонить в среду")), "the note was lost");

        // The "Ещё" overlay of the bar navigation.
        program.root().setNavPos(QStringLiteral("bottom"));
        QQuickItem *more = nullptr;
        QTRY_VERIFY((more = item(QStringLiteral("moreButton"))) && more->isVisible());
        click(more);
        QTRY_VERIFY(item(QStringLiteral("morePanel")) && item(QStringLiteral("morePanel"))->isVisible());
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("morePanel"))->isVisible());
        program.root().setNavPos(QStringLiteral("left"));
    }

    // Tab in a note moves to the next field instead of typing a tab; Ctrl+Tab types one.
    void tabLeavesANote()
    {
        showPage(QStringLiteral("students"), QStringLiteral("cardName"));
        click(firstNamed(QStringLiteral("cardName")));
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = item(QStringLiteral("editorNote"))) && note->isVisible());
        note->forceActiveFocus(Qt::MouseFocusReason);
        const QString text = note->property("text").toString();
        QTest::keyClick(w, Qt::Key_Tab);
        QTRY_VERIFY(!note->hasActiveFocus());
        QCOMPARE(note->property("text").toString(), text);
        note->forceActiveFocus(Qt::MouseFocusReason);
        QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(note->hasActiveFocus());
        QVERIFY(note->property("text").toString().contains(QLatin1Char('\t')));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("studentEditor")));
    }

    // A control reached with Tab shows the focus ring around it, in both themes.
    void tabShowsTheFocusRing_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void tabShowsTheFocusRing()
    {
        QFETCH(bool, dark);
        if ((program.root().theme() == QLatin1String("dark")) != dark)
            program.root().toggleTheme();
        QQuickItem *button = showPage(QStringLiteral("students"), QStringLiteral("newStudentButton"));
        const QRect r = sceneRect(button).adjusted(-4, -4, 4, 4);
        item(QStringLiteral("searchField"))->forceActiveFocus(Qt::MouseFocusReason);
        QTest::qWait(300);   // hover and theme animations come to rest
        const QImage plain = w->grabWindow().copy(r);
        button->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->property("visualFocus").toBool());
        const QImage ringed = w->grabWindow().copy(r);
        // The band just outside the button changes colour all around it.
        int changed = 0, band = 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const bool outside = x < 3 || y < 3 || x >= r.width() - 3 || y >= r.height() - 3;
                if (!outside)
                    continue;
                ++band;
                if (qAbs(qGray(plain.pixel(x, y)) - qGray(ringed.pixel(x, y))) > 30
                    || qAbs(qBlue(plain.pixel(x, y)) - qBlue(ringed.pixel(x, y))) > 30)
                    ++changed;
            }
        QVERIFY2(changed > band / 3, qPrintable(QStringLiteral("%1 of %2 ring pixels drawn").arg(changed).arg(band)));
        if (dark)
            program.root().toggleTheme();
    }

    // Enter in a group's member search adds the only (or the highlighted) suggestion.
    void enterAddsTheSuggestion()
    {
        showPage(QStringLiteral("groups"), QStringLiteral("newGroupTeacher"));
        QQuickItem *members = nullptr;
        QTRY_VERIFY((members = firstNamed(QStringLiteral("members_"))));
        click(members);
        QQuickItem *search = nullptr;
        QTRY_VERIFY((search = item(QStringLiteral("memberSearch"))) && search->isVisible());
        search->forceActiveFocus();
        if (const QString dir = qEnvironmentVariable("KAVRI_GRAB_DIR"); !dir.isEmpty())
            w->grabWindow().save(dir + QStringLiteral("/members-before.png"));
        typeText(QStringLiteral("а"));
        QTest::qWait(300);
        if (const QString dir = qEnvironmentVariable("KAVRI_GRAB_DIR"); !dir.isEmpty())
            w->grabWindow().save(dir + QStringLiteral("/members-after.png"));
        QQuickItem *first = nullptr;
        QTRY_VERIFY((first = firstNamed(QStringLiteral("suggestion_"))));
        const QString id = first->objectName().mid(QStringLiteral("suggestion_").size());
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(firstNamed(QStringLiteral("removeMember_") + id));
    }

    // A figure as long as a studio's year fits its stat card at the narrowest width, in
    // smaller type rather than cut; the income is entered as a user does.
    void statCardsFitAt380()
    {
        QQuickItem *amount = showPage(QStringLiteral("finance"), QStringLiteral("amountField"));
        click(amount);
        typeText(QStringLiteral("1984200"));
        click(item(QStringLiteral("addButton")));
        const QSize old = w->size();
        w->resize(380, 800);
        QQuickItem *cards = nullptr;
        QTRY_VERIFY((cards = item(QStringLiteral("financeCards"))) && cards->width() <= 380);
        QList<QQuickItem *> values;
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *under) {
            for (QQuickItem *c : under->childItems()) {
                if (c->objectName() == QLatin1String("statValue"))
                    values << c;
                collect(c);
            }
        };
        // The month's other incomes of the demo studio add to it.
        QTRY_VERIFY((values.clear(), collect(cards), !values.isEmpty()
                     && std::any_of(values.begin(), values.end(), [](QQuickItem *v) {
                            const QString text = v->property("text").toString();
                            return text.size() >= 7 && text.section(QLatin1Char(' '), 0, 0).toLongLong() >= 1984200;
                        })));
        for (QQuickItem *v : values) {
            const QString text = v->property("text").toString();
            QVERIFY2(v->property("contentWidth").toReal() <= v->width() + 0.5, qPrintable(text + QStringLiteral(" is cut")));
            QVERIFY2(sceneRect(v).right() <= w->width(), qPrintable(text + QStringLiteral(" leaves the window")));
        }
        w->resize(old);
    }

    // The sidebar's footer stays whole in a short window, and the theme toggle keeps off
    // "Выйти" whichever side the sidebar is on.
    void sidebarFooterAndThemeToggle()
    {
        const QSize old = w->size();
        w->resize(900, 600);
        QQuickItem *pos = nullptr;
        QTRY_VERIFY((pos = item(QStringLiteral("navPosButton"))) && pos->isVisible());
        QTRY_VERIFY(QRect(QPoint(0, 0), w->size()).contains(sceneRect(pos)));
        for (const char *side : {"left", "right"}) {
            program.root().setNavPos(QLatin1String(side));
            QQuickItem *signOut = nullptr, *toggle = nullptr;
            QTRY_VERIFY((signOut = item(QStringLiteral("signOut"))) && signOut->isVisible());
            QTRY_VERIFY((toggle = item(QStringLiteral("themeToggle"))) && toggle->isVisible());
            QTest::qWait(50);
            QVERIFY2(!sceneRect(toggle).intersects(sceneRect(signOut)), side);
            QVERIFY2(QRect(QPoint(0, 0), w->size()).contains(sceneRect(item(QStringLiteral("navPosButton")))), side);
        }
        program.root().setNavPos(QStringLiteral("left"));
        w->resize(old);
    }

    // The leads board scrolls sideways by Shift+wheel and by the arrow keys.
    void leadsBoardScrollsSideways()
    {
        const QSize old = w->size();
        w->resize(1000, 800);
        QQuickItem *board = showPage(QStringLiteral("leads"), QStringLiteral("kanban"));
        QTRY_VERIFY(board->property("contentWidth").toReal() > board->width());
        bringIntoView(board);
        QTest::qWait(50);
        const QPoint over = sceneRect(board).center();
        QWheelEvent wheel(over, w->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
        QTRY_VERIFY(board->property("contentX").toReal() > 0);
        const qreal afterWheel = board->property("contentX").toReal();
        board->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Right);
        QTRY_VERIFY(board->property("contentX").toReal() > afterWheel);
        QTest::keyClick(w, Qt::Key_Left);
        QTest::keyClick(w, Qt::Key_Left);
        QTRY_VERIFY(board->property("contentX").toReal() < afterWheel);
        w->resize(old);
    }

    // A line led by an emoji draws the emoji in colour where the text had it, with the rest
    // of the text after it, and is still read as the whole line.
    void leadingEmojiIsDrawn()
    {
        showPage(QStringLiteral("leads"), QStringLiteral("kanban"));
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = firstNamed(QStringLiteral("leadCard_"))));
        bringIntoView(card);
        QTest::qWait(400);   // the card's entry
        const QList<EmojiGlyph *> glyphs = card->findChildren<EmojiGlyph *>();
        QVERIFY(!glyphs.isEmpty());
        const QImage picture = w->grabWindow();
        int coloured = 0;   // the pin is red, the receiver nearly black
        for (EmojiGlyph *glyph : glyphs) {
            if (!glyph->isVisible())
                continue;
            const QRect r = sceneRect(glyph);
            QVERIFY2(r.width() > 4 && r.height() > 4, qPrintable(glyph->text()));
            QVERIFY2(inkShare(picture, r) > 0.05, qPrintable(glyph->text() + QStringLiteral(" is not drawn")));
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    coloured += QColor(picture.pixel(x, y)).hsvSaturation() > 120;
            QQuickItem *label = nullptr;
            for (QQuickItem *sibling : glyph->parentItem()->childItems())
                if (sibling != glyph)
                    label = sibling;
            QVERIFY(label);
            QVERIFY(sceneRect(label).left() >= r.left() + glyph->width() - 1);
            const QString spoken = label->property("spokenText").toString();
            QVERIFY2(spoken.startsWith(glyph->text()) && spoken.endsWith(label->property("text").toString()),
                     qPrintable(spoken));
        }
        QVERIFY2(coloured > 10, "no emoji is drawn in colour");
    }

    // A help question opened keeps its question and answer in view (the page head grows
    // upwards, so an answer opening near the top edge would push its question out).
    void openedQuestionStaysInView_data()
    {
        QTest::addColumn<bool>("nearTop");
        QTest::newRow("near the top edge") << true;
        QTest::newRow("near the bottom edge") << false;
    }
    void openedQuestionStaysInView()
    {
        QFETCH(bool, nearTop);
        showPage(QStringLiteral("settings"), QStringLiteral("question0"));
        QQuickItem *page = item(QStringLiteral("settingsPage"));
        QVERIFY(page);
        QQuickItem *q = item(QStringLiteral("question0"));
        if (q->property("open").toBool())
            q->setProperty("open", false);
        QTest::qWait(300);   // the page at rest: its head laid out, its position kept

        const qreal top = q->mapToItem(page->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
        page->setProperty("contentY", nearTop ? top - 5 : top - page->height() + 45);
        QTest::qWait(50);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(sceneRect(q).center().x(), sceneRect(q).top() + 26));
        QTRY_VERIFY(q->property("open").toBool());
        QTRY_VERIFY(sceneRect(q).top() >= 0 && sceneRect(q).bottom() <= w->height());
    }

    // A group's member suggestions stay inside the window: over the field near its bottom.
    void memberSuggestionsStayInTheWindow()
    {
        QQuickItem *page = showPage(QStringLiteral("groups"), QStringLiteral("groupsPage"));
        QQuickItem *members = nullptr;
        QTRY_VERIFY((members = firstNamed(QStringLiteral("members_"))));
        if (!item(QStringLiteral("memberSearch")) || !item(QStringLiteral("memberSearch"))->isVisible())
            click(members);
        QQuickItem *search = nullptr;
        QTRY_VERIFY((search = item(QStringLiteral("memberSearch"))) && search->isVisible());
        // The page scrolled so that the field stands just above the window's bottom edge.
        const qreal below = w->height() - 20 - sceneRect(search).bottom();
        page->setProperty("contentY", page->property("contentY").toReal() - below);
        QTRY_VERIFY(qAbs(sceneRect(search).bottom() - (w->height() - 20)) <= 2);
        search->forceActiveFocus();
        typeText(QStringLiteral("а"));
        QQuickItem *box = nullptr;
        QTRY_VERIFY((box = item(QStringLiteral("suggestions"))) && box->isVisible() && box->height() > 100);
        QTRY_VERIFY2(QRect(QPoint(0, 0), w->size()).contains(sceneRect(box)), "the suggestions leave the window");
        QVERIFY(sceneRect(box).bottom() <= sceneRect(search).top());
    }

    // The editor takes a student's phone and addresses as typed; an address that is no
    // address stops the save; reminders by mail are offered only by a service that sends
    // them (the embedded one does not), and say so.
    void studentContactsThroughTheEditor()
    {
        showPage(QStringLiteral("students"), QStringLiteral("cardName"));
        click(firstNamed(QStringLiteral("cardName")));
        QQuickItem *email = nullptr;
        QTRY_VERIFY((email = item(QStringLiteral("editorEmail"))) && email->isVisible());
        click(item(QStringLiteral("editorPhone")));
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("+7 900 111-22-33"));
        click(email);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("anna@"));
        click(item(QStringLiteral("editorSave")));
        QTRY_VERIFY(item(QStringLiteral("editorEmailNote")) && item(QStringLiteral("editorEmailNote"))->isVisible());
        QVERIFY(item(QStringLiteral("studentEditor")));   // not saved
        QQuickItem *remind = item(QStringLiteral("editorRemind"));
        QVERIFY(remind && remind->isVisible() && !remind->isEnabled());
        QTRY_VERIFY(item(QStringLiteral("editorRemindReason"))->isVisible());
        QCOMPARE(item(QStringLiteral("editorRemindReason"))->property("text").toString(),
                 QStringLiteral("Напоминания по почте отправляет сервер студии с настроенной почтой"));
        click(email);
        QTest::keyClick(w, Qt::Key_End);
        typeText(QStringLiteral("example.ru"));
        click(item(QStringLiteral("editorSave")));
        QTRY_VERIFY(!item(QStringLiteral("studentEditor")));
        const QString saved = savedDocument();
        QVERIFY(saved.contains(QStringLiteral("\"email\":\"anna@example.ru\"")));
        QVERIFY(saved.contains(QStringLiteral("\"phone\":\"+7 900 111-22-33\"")));

        // Settings shows the studio's reminders with the same reason.
        QQuickItem *mode = showPage(QStringLiteral("settings"), QStringLiteral("reminderMode"));
        QVERIFY(!mode->isEnabled());
        QTRY_COMPARE(item(QStringLiteral("remindersNote"))->property("text").toString(),
                     QStringLiteral("Напоминания по почте отправляет сервер студии с настроенной почтой"));
    }

    // Pages whose head is a bare title show the undo pair too: a room added, then taken
    // back by the pair's button.
    void undoPairOnRooms()
    {
        QQuickItem *name = showPage(QStringLiteral("rooms"), QStringLiteral("roomName"));
        click(name);
        typeText(QStringLiteral("Зал для пробы"));
        click(item(QStringLiteral("addRoomButton")));
        QTRY_VERIFY(savedDocument().contains(QStringLiteral("Зал для пробы")));
        QQuickItem *undo = nullptr;
        QTRY_VERIFY((undo = firstNamed(QStringLiteral("undoButton"))) && undo->isVisible());
        click(undo);
        QTRY_VERIFY(!savedDocument().contains(QStringLiteral("Зал для пробы")));
    }

    // A list longer than its popup scrolls under the wheel, and an entry first out of
    // view is chosen by a click once scrolled to.
    void longListScrolls()
    {
        QQuickItem *select = showPage(QStringLiteral("journal"), QStringLiteral("studentChoice"));
        QQuickItem *list = openByClick(select);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(list->property("contentHeight").toReal() > list->height() + 1, "the demo's students fit one popup");
        const QPoint over = sceneRect(list).center();
        const qreal before = list->property("contentY").toReal();
        QWheelEvent wheel(over, w->mapToGlobal(over), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
        QTRY_VERIFY(list->property("contentY").toReal() > before + 10);
        chooseByClick(select, list, select->property("count").toInt() - 1);
    }

    // Space, Enter or Down opens (a closed list keeps its choice), Down walks, Enter
    // chooses; Escape closes without choosing.
    void keyboardOpensWalksAndCloses_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Down") << int(Qt::Key_Down);
    }
    void keyboardOpensWalksAndCloses()
    {
        QFETCH(int, key);
        QQuickItem *select = showPage(QStringLiteral("finance"), QStringLiteral("categorySelect"));
        select->forceActiveFocus(Qt::TabFocusReason);
        const int before = select->property("currentIndex").toInt();
        QTest::keyClick(w, Qt::Key(key));
        QTRY_VERIFY(popupOf(select)->property("opened").toBool());
        QCOMPARE(select->property("currentIndex").toInt(), before);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!popupOf(select)->property("visible").toBool());
        QCOMPARE(select->property("currentIndex").toInt(), before);

        QTest::keyClick(w, Qt::Key(key));
        QTRY_VERIFY(popupOf(select)->property("opened").toBool());
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(!popupOf(select)->property("visible").toBool());
        const int count = select->property("count").toInt();
        QCOMPARE(select->property("currentIndex").toInt(), std::min(before + 1, count - 1));
        QCOMPARE(shownText(select), select->property("currentText").toString());
        // Back to where it was, for the next row.
        select->setProperty("currentIndex", before);
        QMetaObject::invokeMethod(select, "activated", Q_ARG(int, before));
    }

    // Near the window's bottom the list opens above its field, whole and in the window.
    void nearTheBottomTheListOpensAbove()
    {
        QQuickItem *select = showPage(QStringLiteral("finance"), QStringLiteral("categorySelect"));
        const int oldHeight = w->height();
        const qreal fieldBottom = sceneRect(select).bottom();
        w->resize(w->width(), int(fieldBottom) + 40);
        QTRY_COMPARE(w->height(), int(fieldBottom) + 40);
        QTRY_VERIFY((select = item(QStringLiteral("categorySelect"))) && sceneRect(select).bottom() == fieldBottom);
        QQuickItem *list = openByClick(select);
        if (!QTest::currentTestFailed()) {
            QVERIFY(sceneRect(list).bottom() <= sceneRect(select).top());
            QTest::keyClick(w, Qt::Key_Escape);
            QTRY_VERIFY(!popupOf(select)->property("visible").toBool());
        }
        w->resize(w->width(), oldHeight);
    }

    void cleanupTestCase()
    {
        QCOMPARE(diaglog::qmlFaultCount(), 0);
        QCOMPARE(program.qmlWarnings(), 0);
    }
};

int main(int argc, char **argv)
{
    return programwindow::run<ControlsTest>(argc, argv);
}

#include "controls_test.moc"
