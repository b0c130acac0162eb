// The posting record's flow without a window: each state's answer to each
// event, the mode each state shows, and whole records played through step().
#include <gtest/gtest.h>

#include <vector>

#include "posting/posting_flow.h"
#include "workspace/workspace.h"

namespace {

using namespace posting::flow;

// One transition: where the record stands, the event and facts passed to step(), and the expected
// next record, action and the item the action concerns.
struct Case {
    const char* name;
    // A Record holds the state and, for item states, the item number, so {State::Items, 1} is the
    // first item.
    Record at;
    Event event;
    // What the screen knows at the step: the item count, whether the item asks for a partner,
    // whether a job is asked, the transfer settings, whether the item goes without a partner, and
    // the remaining amount before a settlement.
    Facts facts;
    Record next;
    Action action;
    int item;  // the item of the action
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Facts holding only the item count and, optionally, that the current item asks for its partner.
Facts items(int n, bool asksPartner = false) { return {.items = n, .itemAsksPartner = asksPartner}; }

// Grouped by the state the record starts in. Items are numbered from 1, and an Items number one
// past the count means every item is written: with two items, {Items,2} writes item 2 and moves to
// {Items,3}, and {Items,3} then goes to Finish, or to Transfer when a transfer is due. item is 0
// where the action concerns no item.
const Case kCases[] = {
    // The document.
    {"record runs the checks", {State::Document}, Event::Record, {}, {State::Document}, Action::CheckDocument, 0},
    {"a refused document stays", {State::Document}, Event::DocumentRefused, {}, {State::Document}, Action::KeepDocument, 0},
    {"missing settings leave it", {State::Document}, Event::SettingsMissing, {}, {State::Document}, Action::None, 0},
    {"a VAT account outside the chart", {State::Document}, Event::VatAccountMissing, {}, {State::Document},
     Action::ReturnToDocument, 0},
    {"ready: the items", {State::Document}, Event::DocumentReady, {}, {State::Items, 1}, Action::WriteHead, 0},
    {"ready with a job asked: the job box", {State::Document}, Event::DocumentReady, {.jobAsked = true},
     {State::JobChoice}, Action::WriteHead, 0},
    // The job box.
    {"job recorded", {State::JobChoice}, Event::JobRecorded, {}, {State::Items, 1}, Action::TakeJob, 0},
    {"job skipped", {State::JobChoice}, Event::JobSkipped, {}, {State::Items, 1}, Action::None, 0},
    {"Eldob at the job box", {State::JobChoice}, Event::Abandoned, {}, {State::Document}, Action::ReturnToDocument, 0},
    // The items.
    {"an item without a choice", {State::Items, 1}, Event::Next, items(2), {State::Items, 2}, Action::WriteItemAlone, 1},
    {"the last item without a choice", {State::Items, 2}, Event::Next, items(2), {State::Items, 3},
     Action::WriteItemAlone, 2},
    {"an item asking for its partner", {State::Items, 2}, Event::Next, items(2, true), {State::PartnerChoice, 2},
     Action::AskPartner, 2},
    {"after the last: finish", {State::Items, 3}, Event::Next, items(2), {State::Finish}, Action::None, 0},
    {"after the last: the transfer box", {State::Items, 3}, Event::Next, {.items = 2, .transferDue = true},
     {State::Transfer}, Action::None, 0},
    {"after the last: the automatic transfer", {State::Items, 3}, Event::Next,
     {.items = 2, .transferDue = true, .transferAutomatic = true}, {State::Finish}, Action::TransferAutomatically, 0},
    // The partner choice.
    {"a partner taken", {State::PartnerChoice, 1}, Event::PartnerTaken, {}, {State::OpenItemChoice, 1},
     Action::TakePartner, 1},
    {"without a partner", {State::PartnerChoice, 1}, Event::PartnerTaken, {.withoutPartner = true}, {State::Items, 2},
     Action::WriteItem, 1},
    {"Eldob at the partner", {State::PartnerChoice, 1}, Event::Abandoned, {}, {State::Document},
     Action::ReturnToDocument, 0},
    {"closed at the partner", {State::PartnerChoice, 1}, Event::Closing, {}, {State::Document}, Action::DropRecord, 0},
    {"ended elsewhere at the partner", {State::PartnerChoice, 1}, Event::EndedElsewhere, {}, {State::Document},
     Action::DropRecord, 0},
    // The open-item choice.
    {"tovabb tries the amount", {State::OpenItemChoice, 2}, Event::SettleOn, {}, {State::OpenItemChoice, 2},
     Action::TrySettle, 2},
    {"nothing to settle", {State::OpenItemChoice, 2}, Event::NothingToSettle, {}, {State::Items, 3}, Action::WriteItem, 2},
    {"settled, something left", {State::OpenItemChoice, 2}, Event::Settled, {.remainingBefore = 1},
     {State::OpenItemChoice, 2}, Action::ShowRemaining, 2},
    {"settled, nothing left before", {State::OpenItemChoice, 2}, Event::Settled, {.remainingBefore = 0},
     {State::Items, 3}, Action::WriteItem, 2},
    {"refused: the choice goes on", {State::OpenItemChoice, 2}, Event::SettleRefused, {}, {State::OpenItemChoice, 2},
     Action::None, 0},
    {"a credit note against its invoice", {State::OpenItemChoice, 2}, Event::OppositeSigns, {}, {State::Items, 3},
     Action::WriteItem, 2},
    {"Rogzites of the choice", {State::OpenItemChoice, 2}, Event::ItemDone, {}, {State::Items, 3}, Action::WriteItem, 2},
    {"Escape at the open items", {State::OpenItemChoice, 2}, Event::Abandoned, {}, {State::Document},
     Action::ReturnToDocument, 0},
    {"closed at the open items", {State::OpenItemChoice, 2}, Event::Closing, {}, {State::Document}, Action::DropRecord,
     0},
    // The transfer box.
    {"transfer recorded", {State::Transfer}, Event::TransferRecorded, {}, {State::Finish}, Action::WriteTransfer, 0},
    {"transfer skipped", {State::Transfer}, Event::TransferSkipped, {}, {State::Finish}, Action::None, 0},
    {"Eldob at the transfer box", {State::Transfer}, Event::Abandoned, {}, {State::Document}, Action::ReturnToDocument,
     0},
    {"closed at the transfer box", {State::Transfer}, Event::Closing, {}, {State::Document}, Action::DropRecord, 0},
    // The end.
    {"finish commits", {State::Finish}, Event::Next, {}, {State::Finish}, Action::Commit, 0},
    {"written: a new document", {State::Finish}, Event::Written, {}, {State::Document}, Action::NewDocument, 0},
    {"links left to the opening: a new document", {State::Finish}, Event::CommitIncomplete, {}, {State::Document},
     Action::NewDocument, 0},
    {"nothing written: the document back", {State::Finish}, Event::CommitFailed, {}, {State::Document},
     Action::ReturnToDocument, 0},
};

class PostingFlow : public testing::TestWithParam<Case> {};

// Every listed transition has to be taken and has to give exactly the next record, action and item
// listed.
TEST_P(PostingFlow, Step) {
    const Case& c = GetParam();
    const Step s = step(c.at, c.event, c.facts);
    EXPECT_TRUE(s.taken);
    EXPECT_EQ(s.next, c.next);
    EXPECT_EQ(s.action, c.action);
    EXPECT_EQ(s.item, c.item);
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// of the case name becomes an underscore. The names must still be distinct after that.
INSTANTIATE_TEST_SUITE_P(Transitions, PostingFlow, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// An event that means nothing where the record is changes nothing: no
// button pressed out of turn runs a part of the record.
TEST(PostingFlowIgnores, EventsOutOfTurn) {
    // Each pair is a state and an event that has no meaning in that state.
    const std::pair<Record, Event> cases[] = {
        {{State::Document}, Event::PartnerTaken}, {{State::Document}, Event::Next},
        {{State::Document}, Event::Abandoned},    {{State::JobChoice}, Event::Record},
        {{State::Items, 1}, Event::Record},       {{State::Items, 1}, Event::Abandoned},
        {{State::PartnerChoice, 1}, Event::Record}, {{State::PartnerChoice, 1}, Event::SettleOn},
        {{State::OpenItemChoice, 1}, Event::PartnerTaken}, {{State::Transfer}, Event::Next},
        {{State::Finish}, Event::Abandoned},
    };
    for (const auto& [at, event] : cases) {
        // Facts that would move a valid event on, such as one item asking for its partner, still
        // change nothing here.
        const Step s = step(at, event, items(1, true));
        EXPECT_FALSE(s.taken);
        // Not taken means the record stays where it was and no action runs.
        EXPECT_EQ(s.next, at);
        EXPECT_EQ(s.action, Action::None);
    }
}

TEST(PostingFlowModes, EachStateShowsItsMode) {
    // The mode each state puts the window in. The job box stays in the posting mode, and the
    // transfer box in the items mode.
    EXPECT_EQ(modeOf(State::Document), modes::kPosting);
    EXPECT_EQ(modeOf(State::JobChoice), modes::kPosting);
    EXPECT_EQ(modeOf(State::Items), modes::kPostingItems);
    EXPECT_EQ(modeOf(State::PartnerChoice), modes::kChoosePartner);
    EXPECT_EQ(modeOf(State::OpenItemChoice), modes::kChooseOpenItem);
    EXPECT_EQ(modeOf(State::Transfer), modes::kPostingItems);
    EXPECT_EQ(modeOf(State::Finish), modes::kFinish);
    // The partner, open-item and transfer states stop for the user. Items and Finish are checked
    // to go on by themselves.
    for (State s : {State::PartnerChoice, State::OpenItemChoice, State::Transfer}) EXPECT_TRUE(waitsForUser(s));
    for (State s : {State::Document, State::JobChoice, State::Items, State::Finish}) EXPECT_FALSE(waitsForUser(s));
    for (State s : {State::Items, State::Finish}) EXPECT_TRUE(goesOnByItself(s));
}

// A whole record played through step(): two items, the second asking for
// its partner and settling an open item in two amounts, then the transfer
// box; the actions come in the order the screen performs them.
TEST(PostingFlowRecord, TwoItemsWithASettlementAndTheTransferBox) {
    // Each input is the event the screen raises together with the facts it knows at that point.
    struct Input {
        Event event;
        Facts facts;
    };
    const std::vector<Input> inputs = {
        {Event::Record, {}},
        {Event::DocumentReady, {}},
        {Event::Next, items(2)},
        {Event::Next, items(2, true)},
        {Event::PartnerTaken, {}},
        {Event::SettleOn, {}},
        {Event::Settled, {.remainingBefore = 1270}},
        {Event::SettleOn, {}},
        {Event::Settled, {.remainingBefore = 0}},
        {Event::Next, {.items = 2, .transferDue = true}},
        {Event::TransferRecorded, {}},
        {Event::Next, {}},
        {Event::Written, {}},
    };
    // A default Record is where the run starts. The run ends by comparing against Record{} after
    // NewDocument, which the single case gives as {State::Document}, so the two must be equal.
    Record at;
    std::vector<Action> actions;
    for (const Input& in : inputs) {
        const Step s = step(at, in.event, in.facts);
        // ASSERT stops at the first step not taken, because every later step would start from the
        // wrong record.
        ASSERT_TRUE(s.taken);
        // Every action is collected, None included, so the list follows the order in which the
        // screen performs them.
        actions.push_back(s.action);
        at = s.next;
    }
    EXPECT_EQ(at, Record{});
    // The second item asks for its partner, so AskPartner follows the first item's WriteItemAlone.
    // A remaining 1270 keeps the choice open for a second TrySettle, and 0 writes the item. The
    // Next with a transfer due gives None and opens the box; Commit comes at Finish, and Written
    // leads back to a new document.
    EXPECT_EQ(actions, (std::vector<Action>{Action::CheckDocument, Action::WriteHead, Action::WriteItemAlone,
                                            Action::AskPartner, Action::TakePartner, Action::TrySettle,
                                            Action::ShowRemaining, Action::TrySettle, Action::WriteItem, Action::None,
                                            Action::WriteTransfer, Action::Commit, Action::NewDocument}));
}

}  // namespace
