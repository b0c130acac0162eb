/*
 * The posting record's transition table: step() takes where the record is, the event the screen
 * made of an action's outcome, and the facts known then, and returns the next place, the action to
 * perform and the item it concerns. Items, PartnerChoice and OpenItemChoice carry the item number
 * forward, while a taken step into any other state sets it to 0. An event that does not apply
 * comes back untaken with the record unchanged. modeOf, waitsForUser and goesOnByItself depend on
 * the state alone.
 */
#include "posting/posting_flow.h"

#include <optional>

#include "workspace/workspace.h"

namespace posting::flow {

namespace {

// Builds a taken step; actionItem stays 0 for actions that concern no item.
Step to(State state, int item, Action action, int actionItem = 0) { return {{state, item}, action, actionItem}; }

// An event that means nothing where the record is.
Step ignored(const Record& at) { return {at, Action::None, 0, false}; }

// The ways out of a wait that write nothing.
std::optional<Step> leaving(Event event) {
    // Abandoned restores the typed document, while Closing and EndedElsewhere drop the posting and
    // leave the screen as it is; any other event gives nullopt so the caller decides.
    switch (event) {
    case Event::Abandoned:
        return to(State::Document, 0, Action::ReturnToDocument);
    case Event::Closing:
    case Event::EndedElsewhere:
        return to(State::Document, 0, Action::DropRecord);
    default:
        return std::nullopt;
    }
}

}  // namespace

Step step(const Record& at, Event event, const Facts& facts) {
    const int i = at.item;
    switch (at.state) {
    case State::Document:
        switch (event) {
        case Event::Record:
            return to(State::Document, 0, Action::CheckDocument);
        case Event::DocumentRefused:
            return to(State::Document, 0, Action::KeepDocument);
        case Event::SettingsMissing:
            return to(State::Document, 0, Action::None);
        case Event::VatAccountMissing:
            return to(State::Document, 0, Action::ReturnToDocument);
        case Event::DocumentReady:
            // With jobAsked the head is written and the job box waits; otherwise the record goes
            // straight to item 1.
            return facts.jobAsked ? to(State::JobChoice, 0, Action::WriteHead) : to(State::Items, 1, Action::WriteHead);
        default:
            return ignored(at);
        }
    case State::JobChoice:
        switch (event) {
        case Event::JobRecorded:
            return to(State::Items, 1, Action::TakeJob);
        case Event::JobSkipped:
            return to(State::Items, 1, Action::None);
        case Event::Abandoned:
            return to(State::Document, 0, Action::ReturnToDocument);
        default:
            return ignored(at);
        }
    case State::Items:
        // Only Next moves Items on. With items = 3, Next at 3 still handles item 3, and Next at 4
        // leaves for Transfer or Finish.
        if (event != Event::Next) return ignored(at);
        if (i <= facts.items) {
            // The record stays at item i while the partner is chosen, so the later events apply to
            // the same item.
            if (facts.itemAsksPartner) return to(State::PartnerChoice, i, Action::AskPartner, i);
            return to(State::Items, i + 1, Action::WriteItemAlone, i);
        }
        if (facts.transferDue)
            return facts.transferAutomatic ? to(State::Finish, 0, Action::TransferAutomatically)
                                           : to(State::Transfer, 0, Action::None);
        return to(State::Finish, 0, Action::None);
    case State::PartnerChoice:
        if (event == Event::PartnerTaken)
            return facts.withoutPartner ? to(State::Items, i + 1, Action::WriteItem, i)
                                        : to(State::OpenItemChoice, i, Action::TakePartner, i);
        if (auto out = leaving(event)) return *out;
        return ignored(at);
    case State::OpenItemChoice:
        switch (event) {
        case Event::SettleOn:
            return to(State::OpenItemChoice, i, Action::TrySettle, i);
        // A refusal keeps the choice open at the same item with nothing to do.
        case Event::SettleRefused:
            return to(State::OpenItemChoice, i, Action::None);
        case Event::Settled:
            // Settled with nothing left over: the item is written; else the choice goes on.
            if (facts.remainingBefore < 1) return to(State::Items, i + 1, Action::WriteItem, i);
            return to(State::OpenItemChoice, i, Action::ShowRemaining, i);
        case Event::NothingToSettle:
        case Event::OppositeSigns:
        case Event::ItemDone:
            return to(State::Items, i + 1, Action::WriteItem, i);
        default:
            if (auto out = leaving(event)) return *out;
            return ignored(at);
        }
    case State::Transfer:
        if (event == Event::TransferRecorded) return to(State::Finish, 0, Action::WriteTransfer);
        if (event == Event::TransferSkipped) return to(State::Finish, 0, Action::None);
        if (auto out = leaving(event)) return *out;
        return ignored(at);
    case State::Finish:
        switch (event) {
        case Event::Next:
            // The commit stays in Finish until its outcome arrives: Written and CommitIncomplete
            // both start a new document, and CommitFailed restores the typed one.
            return to(State::Finish, 0, Action::Commit);
        case Event::Written:
        case Event::CommitIncomplete:
            return to(State::Document, 0, Action::NewDocument);
        case Event::CommitFailed:
            return to(State::Document, 0, Action::ReturnToDocument);
        default:
            return ignored(at);
        }
    }
    // Reached only when the state holds a value outside the enum.
    return ignored(at);
}

// Transfer shares the items' mode, and Document and JobChoice fall through to kPosting.
const QString& modeOf(State state) {
    switch (state) {
    case State::Items:
    case State::Transfer:
        return modes::kPostingItems;
    case State::PartnerChoice:
        return modes::kChoosePartner;
    case State::OpenItemChoice:
        return modes::kChooseOpenItem;
    case State::Finish:
        return modes::kFinish;
    case State::Document:
    case State::JobChoice:
        break;
    }
    return modes::kPosting;
}

// JobChoice is in neither this list nor goesOnByItself.
bool waitsForUser(State state) {
    return state == State::PartnerChoice || state == State::OpenItemChoice || state == State::Transfer;
}

bool goesOnByItself(State state) { return state == State::Items || state == State::Finish; }

}  // namespace posting::flow
