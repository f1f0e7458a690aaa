/*
 * Checks how the reply with jobs, cities and hobbies fills the form's pickers. One test loads it
 * from a running dev server; the others hand a parsed reply straight to ServerAswered, so they
 * control its exact shape. A reply of the wrong shape must change nothing, while a bad item inside
 * a good list is only skipped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/core/client_fixture.h"
#include "tests/support/devserver_process.h"
#include "ui/pickers.h"

namespace lumora::test {
namespace {

// The lists loaded from the dev server into a job picker, a city picker and a hobby list.
class CitiesRequestTest : public ClientFixture {
 protected:
  // The dev server has to be up before StartServer, because its URLs are known only once it has
  // printed them. Both URL pairs point to this one server.
  void SetUp() override {
    ClientFixture::SetUp();
    dev = std::make_unique<testsupport::DevServer>();
    StartServer({dev->MainUrl(), dev->BackupUrl(), dev->MainUrl(), dev->BackupUrl()});
    auto& root = scene->Root().CreateChild("Form");
    jobs = &root.CreateChild("Jobs").AddComponent<PickerDataController>();
    jobs->conteiner = &jobs->GetNode().CreateChild("Lines");
    cities = &root.CreateChild("Cities").AddComponent<PickerDataController>();
    cities->conteiner = &cities->GetNode().CreateChild("Lines");
    hobbies = &root.CreateChild("Hobbies").AddComponent<MultiSelectPanel>();
    hobbies->conteiner = &hobbies->GetNode().CreateChild("Items");
    req = &root.AddComponent<CitiesAndHobbyInfoReq>();
    req->needPreloder = false;
    req->jobsPicker = jobs;
    req->citiesPicker = cities;
    req->hobbiesPicker = hobbies;
  }
  void TearDown() override {
    // The client side is torn down first, so the server is still there while it shuts down.
    ClientFixture::TearDown();
    dev.reset();
  }
  std::unique_ptr<testsupport::DevServer> dev;
  PickerDataController* jobs = nullptr;
  PickerDataController* cities = nullptr;
  MultiSelectPanel* hobbies = nullptr;
  CitiesAndHobbyInfoReq* req = nullptr;
};

TEST_F(CitiesRequestTest, LoadsTheThreeListsInReplyOrder) {
  req->Load();
  // The reply arrives later, so the test runs until the flag is set before reading any list.
  ASSERT_TRUE(RunUntil([this] { return req->DataIsLoaded; }));
  ASSERT_FALSE(req->CitiesData().empty());
  EXPECT_EQ(req->CitiesData()[0].Text, "Город");
  EXPECT_EQ(req->CitiesData()[0].id, "0");
  EXPECT_EQ(req->JobsData()[0].Text, "Сфера деятельности");
  EXPECT_FALSE(req->HobbiesData().empty());
  EXPECT_EQ(cities->data, req->CitiesData());
  EXPECT_EQ(jobs->data, req->JobsData());
  // Besides holding the data, the picker must have built one line for each entry.
  EXPECT_EQ(cities->lines.size(), req->CitiesData().size());
  EXPECT_EQ(hobbies->addedItems.size(), req->HobbiesData().size());
}

struct BadReply {
  const char* name;
  const char* json;
};

class CitiesBadReply : public CitiesRequestTest, public ::testing::WithParamInterface<BadReply> {};

TEST_P(CitiesBadReply, LeavesThePickersAsTheyWere) {
  // One line is put in beforehand, so a list cleared or replaced by the bad reply would show as a
  // different size.
  jobs->AddNewData({{"Сфера деятельности", "0"}});
  auto reply = std::make_shared<const Json>(*ParseJson(GetParam().json));
  req->ServerAswered(OpCode::get_cities_hobbies_jobs, reply);
  EXPECT_FALSE(req->DataIsLoaded);
  EXPECT_EQ(jobs->data.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Replies, CitiesBadReply,
                         ::testing::Values(BadReply{"MissingHobbies", R"({"jobs":[],"cities":[]})"},
                                           BadReply{"CitiesNotAList",
                                                    R"({"jobs":[],"cities":"Москва","hobbies":[]})"},
                                           BadReply{"NotAnObject", R"([1,2,3])"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CitiesRequestTest, ItemsWithoutTitleOrIdAreSkipped) {
  // Of the four jobs, the one without a title and the bare 7 are dropped, which leaves two. The
  // numeric id 5 becomes the text "5", while "8" stays as it is.
  auto reply = std::make_shared<const Json>(*ParseJson(
      R"({"jobs":[{"title":"Врач","id":5},{"id":"6"},7,{"title":"Учитель","id":"8"}],"cities":[],"hobbies":[]})"));
  req->ServerAswered(OpCode::get_cities_hobbies_jobs, reply);
  ASSERT_TRUE(req->DataIsLoaded);
  ASSERT_EQ(req->JobsData().size(), 2u);
  EXPECT_EQ(req->JobsData()[0], (PickerData{"Врач", "5"}));
  EXPECT_EQ(req->JobsData()[1], (PickerData{"Учитель", "8"}));
  // Empty lists are valid: the reply counts as loaded and the city picker simply has no data.
  EXPECT_TRUE(cities->data.empty());
}

}  // namespace
}  // namespace lumora::test
