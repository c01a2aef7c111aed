// The Rooms page model over a session: the name field empties only once the save has
// ended, a blank name adds nothing, and removing a room leaves its lessons alone.

#include "records/rooms/roomspagemodel.h"
#include "tests/support/pagefixture.h"

#include <QAbstractItemModelTester>

#include <memory>

namespace {

class RoomsPage : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        signedIn(R"({"version":3,"next_id":10,"rooms":[{"id":1,"name":"Зал"}],
                     "lessons":[{"id":2,"room_id":1}]})");
        page = std::make_unique<RoomsPageModel>();
        tester = std::make_unique<QAbstractItemModelTester>(page->rooms(),
                                                           QAbstractItemModelTester::FailureReportingMode::Fatal);
        page->setApp(app.get());
    }

    std::unique_ptr<RoomsPageModel> page;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(RoomsPage, AddsTrimmedAndEmptiesTheFieldAfterTheSave)
{
    ASSERT_EQ(page->rooms()->count(), 1);
    EXPECT_EQ(page->rooms()->get(0, "name").toString(), "🚪 Зал");

    page->setName("   ");
    page->add();
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(page->name(), "   ");

    page->setName("  класс вокала ");
    page->add();
    ASSERT_EQ(saves(), 1);
    ASSERT_EQ(page->rooms()->count(), 2);
    EXPECT_EQ(page->rooms()->get(1, "name").toString(), "🚪 класс вокала");
    EXPECT_EQ(page->rooms()->idAt(1), 10);
    EXPECT_EQ(page->name(), "  класс вокала ");   // still saving
    saved();
    EXPECT_EQ(page->name(), "");
}

TEST_F(RoomsPage, RemovesAtOnceKeepingLessons)
{
    page->remove(1);
    EXPECT_EQ(saves(), 1);
    EXPECT_TRUE(page->noRooms());
    EXPECT_EQ(lastSaved()[u"lessons"].toArray().at(0)[u"room_id"].toInt(), 1);
}

} // namespace
