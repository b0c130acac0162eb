// The posting record's flow, without a window: the states of one "Rögzít"
// from the document to the posting written, what happens at each event,
// and which value of `mode` each state shows to the other screens.
//
//   Document --Record--> (the checks) --DocumentReady--> JobChoice or Items
//   JobChoice --JobRecorded/JobSkipped--> Items
//   Items(i) --Next--> PartnerChoice(i), or Items(i+1) with item i written,
//                      or, after the last item, Transfer or Finish
//   PartnerChoice(i) --PartnerTaken--> OpenItemChoice(i), or Items(i+1)
//   OpenItemChoice(i) --SettleOn--> (a settlement tried) --...--> itself or Items(i+1)
//   Transfer --TransferRecorded/TransferSkipped--> Finish
//   Finish --Next--> (the commit) --Written--> Document (a new one)
//
// The screen performs the actions and turns their outcome into the next
// event; it waits for the user in the states of waitsForUser() and goes on
// by itself in those of goesOnByItself().  No handler runs the record while
// it already runs: an event that comes while it waits is taken after the wait.
#pragma once

#include <QString>
#include <cstdint>

namespace posting::flow {

enum class State {
    Document,        // the document is typed; "Rögzít" starts the record
    JobChoice,       // the job box waits for its "Rögzít" or "tovább"
    Items,           // the items are written one after the other
    PartnerChoice,   // the item's partner is chosen
    OpenItemChoice,  // the partner's open items are settled with the item
    Transfer,        // the class 5 to 8 transfer box waits for its account
    Finish,          // the posting is written whole
};

enum class Event {
    Record,             // "Rögzít" on the document: the checks run
    DocumentRefused,    // a check stopped the document (said, or asked and answered No)
    SettingsMissing,    // the VAT accounts of the settings are missing (the general accounts are shown)
    VatAccountMissing,  // a VAT line would land outside the chart's postable accounts
    DocumentReady,      // the checks passed: the head line is written
    JobRecorded,        // the job box's "Rögzít": the head line takes the job
    JobSkipped,         // the job box's "tovább"
    Next,               // the record goes on by itself
    PartnerTaken,       // "tovább" of the partner choice: the partner marked, or none by the toggle
    SettleOn,           // "tovább" of the open-item choice: the amount typed is settled
    NothingToSettle,    // ... no amount, or no open item marked
    Settled,            // ... settled
    SettleRefused,      // ... refused (said): the choice goes on
    OppositeSigns,      // ... a credit note and an invoice (said): the item goes on without it
    ItemDone,           // "Rögzítés" of the open-item choice: settled by its handler
    TransferRecorded,   // the transfer box's "Rögzít" with a class 8 account (or none)
    TransferSkipped,    // the transfer box's "tovább"
    Written,            // the commit wrote the posting
    CommitIncomplete,   // ... wrote its lines, not every link (said; the next opening completes them)
    CommitFailed,       // ... wrote nothing (said)
    Abandoned,          // "Eldob" or Escape while the record waits
    Closing,            // the window closes while the record waits
    EndedElsewhere,     // another screen ended the wait
};

// What the screen does on a transition.
enum class Action {
    None,
    CheckDocument,         // the checks; their outcome is the next event
    KeepDocument,          // nothing written: the document's buttons back
    ReturnToDocument,      // nothing written: the document back on the screen as typed
    WriteHead,             // the posting session starts with the head line
    TakeJob,               // the head line takes the job box's job
    AskPartner,            // the item's partner and settlement start afresh; the partner choice is shown
    WriteItemAlone,        // the same, and the item is written without a choice
    TakePartner,           // the partner marked goes onto the item
    TrySettle,             // the amount typed is settled; the outcome is the next event
    ShowRemaining,         // what is left to settle shown, the amount emptied
    WriteItem,             // the item's lines (and its VAT line) join the posting
    TransferAutomatically, // the transfer lines on the settings' class 8 account
    WriteTransfer,         // the transfer lines on the account of the transfer box
    Commit,                // the posting written whole; the outcome is the next event
    NewDocument,           // a new document on the screen
    DropRecord,            // the posting dropped, nothing written, the screen left as it is
};

// Where the record is; item: the item (1 and up) that Items, PartnerChoice
// and OpenItemChoice are at.
struct Record {
    State state = State::Document;
    int item = 0;
    bool operator==(const Record&) const = default;
};

// What the screen knows when an event comes, as far as the step needs it.
struct Facts {
    int items = 0;                   // Next in Items: the items of the buffer
    bool itemAsksPartner = false;    // ... the item at Record::item asks for its partner
    bool transferDue = false;        // ... after the last: the transfer is switched on and an item is on class 5
    bool transferAutomatic = false;  // ... the settings name a postable class 8 account
    bool jobAsked = false;           // DocumentReady: the job box is switched on and an account takes a job
    bool withoutPartner = false;     // PartnerTaken: the toggle says the item goes without a partner
    int64_t remainingBefore = 0;     // Settled: what was left to settle before the amount
};

struct Step {
    Record next;
    Action action = Action::None;
    int item = 0;        // the item the action concerns
    bool taken = true;   // false: the event means nothing in this state; nothing changes
};

Step step(const Record& at, Event event, const Facts& facts = {});

// The value of `mode` while the record is in a state.
const QString& modeOf(State state);
// The states in which the record waits for the user before it goes on.
bool waitsForUser(State state);
// The states from which the record goes on by itself (with Next).
bool goesOnByItself(State state);

}  // namespace posting::flow
