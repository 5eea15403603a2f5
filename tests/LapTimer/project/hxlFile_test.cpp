// File records of a real project store: what the reopened file holds, the point tags they keep
// and what deleting a record or a point takes with it.
#include "LapTimer/project/ProjectFixture.h"

#include "hxlFile.h"
#include "hxlPOI.h"

namespace
{
// Each test starts with one point type in a new document. Object pointers belong to the open
// document, so the tests keep ids across reopen() and fetch the records again afterwards.
struct FileRecordTest : projtest::ProjectTest
{
    void SetUp() override
    {
        // The base set-up has to run first, because the type is created in its document.
        ProjectTest::SetUp();
        poiType = hxlType_C::Create(doc.get(), L"Place Mark", L"", nullptr, nullptr, 9, true);
        // A fatal failure here makes GoogleTest skip the test body, so poi() is not reached with a
        // null type.
        ASSERT_TRUE(poiType);
    }
    hxlPOI_C* poi(const wchar_t* name)
    {
        return hxlCreatePOI(doc.get(), name, poiType, {0, 0}, {8, 47, 0}, nullptr, false);
    }
    // Keeps the list's order, so comparing the result with a vector checks the sequence as well as
    // the members.
    static std::vector<uint32_t> ids(utList_C& list)
    {
        std::vector<uint32_t> out;
        // getNext() returns the current item and moves pos on, which is why the loop header has no
        // step of its own.
        for (utListNode_S* pos = list.headPosition(); pos;)
            out.push_back(static_cast<hxlObject_C*>(list.getNext(pos))->getId());
        return out;
    }
    // The kind filters the result; 0 lets files of different kinds through, as the count of 2 for
    // a photo of kind 5 and a movie of kind 7 shows.
    std::vector<uint32_t> filesOf(hxlPOI_C* p, int kind)
    {
        utList_C list;
        p->getAttachedFiles(list, kind);
        return ids(list);
    }
    std::vector<uint32_t> poisOf(hxlFile_C* f)
    {
        utList_C list;
        f->listPOIs(list);
        return ids(list);
    }
    hxlType_C* poiType = nullptr;
};
} // namespace

TEST_F(FileRecordTest, RecordsKeepNamePathKindAndCaptionAcrossReopen)
{
    hxlFile_C* photo = hxlCreateFile(doc.get(), L"Ä b.jpg", L"/home/u/Fotos/Ä b.jpg", 5, L"", nullptr);
    hxlFile_C* movie = hxlCreateFile(doc.get(), L"m.mp4", L"/m.mp4", 7, nullptr, nullptr);
    ASSERT_TRUE(photo && movie);
    // A null name or a null document gives no record. The count of 2 after reopening confirms that
    // neither call left one behind.
    EXPECT_FALSE(hxlCreateFile(doc.get(), nullptr, L"/x", 5, nullptr, nullptr));
    EXPECT_FALSE(hxlCreateFile(nullptr, L"x", L"/x", 5, nullptr, nullptr));
    // The photo was created with an empty caption, so the text read back later can only come from
    // this call.
    photo->setCaption(L"At the hairpin");
    photo->setRuntimeObject(this);
    const uint32_t photoId = photo->getId();

    reopen();
    utList_C all, photos, media;
    EXPECT_EQ(hxlListFiles(doc.get(), all, 0), 2);
    EXPECT_EQ(hxlListFiles(doc.get(), photos, 5), 1);
    EXPECT_EQ(hxlListFiles(doc.get(), media, 7), 1);
    auto* read = static_cast<hxlFile_C*>(photos.headPosition()->item);
    EXPECT_EQ(read->getId(), photoId);
    EXPECT_STREQ(read->getName(), L"Ä b.jpg");
    EXPECT_STREQ(read->getPath(), L"/home/u/Fotos/Ä b.jpg");
    EXPECT_STREQ(read->getCaption(), L"At the hairpin");
    EXPECT_EQ(read->getKind(), 5);
    EXPECT_EQ(read->getRuntimeObject(), nullptr); // the bound object is never stored
}

TEST_F(FileRecordTest, TagsToPointsOfInterest)
{
    hxlPOI_C* a = poi(L"a");
    hxlPOI_C* b = poi(L"b");
    // The last argument tags the new file to a point at once, without a separate tagToPOI() call.
    hxlFile_C* photo = hxlCreateFile(doc.get(), L"p.jpg", L"/p.jpg", 5, nullptr, a);
    hxlFile_C* movie = hxlCreateFile(doc.get(), L"m.mp4", L"/m.mp4", 7, nullptr, a);
    ASSERT_TRUE(photo && movie);
    EXPECT_EQ(filesOf(a, 5), std::vector<uint32_t>{photo->getId()});
    EXPECT_EQ(filesOf(a, 0).size(), 2u);

    EXPECT_TRUE(photo->tagToPOI(b, false));
    EXPECT_TRUE(photo->tagToPOI(b, false)); // already there: no second tag
    EXPECT_EQ(poisOf(photo), (std::vector<uint32_t>{a->getId(), b->getId()}));
    // With true the new tag replaces the others: the photo goes from a and b to b alone.
    EXPECT_TRUE(photo->tagToPOI(b, true));
    EXPECT_EQ(poisOf(photo), std::vector<uint32_t>{b->getId()});

    movie->untagPOI(b); // not tagged there: nothing changes
    EXPECT_EQ(poisOf(movie), std::vector<uint32_t>{a->getId()});
    // The movie now holds a and b, so the null that follows has two tags to remove: null stands
    // for every point.
    movie->tagToPOI(b, false);
    movie->untagPOI(nullptr);
    EXPECT_TRUE(poisOf(movie).empty());

    const uint32_t photoId = photo->getId();
    reopen();
    // Fetched by its id, since the old photo pointer belongs to the document that was closed.
    auto* again = static_cast<hxlFile_C*>(db->getRecord(HXL_FILED, photoId));
    ASSERT_TRUE(again);
    EXPECT_EQ(poisOf(again).size(), 1u);
}

TEST_F(FileRecordTest, DeletingTheRecordOrThePointDropsTheTags)
{
    hxlPOI_C* a = poi(L"a");
    hxlFile_C* first = hxlCreateFile(doc.get(), L"1.jpg", L"/1.jpg", 5, nullptr, a);
    hxlFile_C* second = hxlCreateFile(doc.get(), L"2.jpg", L"/2.jpg", 5, nullptr, a);
    ASSERT_TRUE(first && second);
    // Gives the record a bound object, so that the later check on the reused id has something that
    // could wrongly be inherited.
    first->setRuntimeObject(this);
    const uint32_t firstId = first->getId();
    EXPECT_TRUE(hxlDeleteFileRecord(first));
    // A repeated delete reports false and leaves the other file's tag in place.
    EXPECT_FALSE(hxlDeleteFileRecord(first));
    EXPECT_EQ(filesOf(a, 5), std::vector<uint32_t>{second->getId()});

    // The next file reuses the id and must inherit neither tag nor bound object.
    hxlFile_C* reused = hxlCreateFile(doc.get(), L"3.jpg", L"/3.jpg", 5, nullptr, nullptr);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->getId(), firstId);
    EXPECT_TRUE(poisOf(reused).empty());
    EXPECT_EQ(reused->getRuntimeObject(), nullptr);

    // Deleting the point removes its tags but not the files: the second and the third record are
    // still listed after reopening.
    EXPECT_TRUE(hxlDeleteObject(a));
    EXPECT_TRUE(poisOf(second).empty());
    reopen();
    utList_C files;
    EXPECT_EQ(hxlListFiles(doc.get(), files, 5), 2);
}
