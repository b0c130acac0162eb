/*
 * TableModel shows a TableComponent's visible records as rows and a list of GridColumns as
 * columns, and reloads its row list on each of the component's changed signals. DbGrid is a
 * single-row-selection table view over that model. Its current row moves the component, and the
 * component's scrolled signal and each model reset move the current row back; syncing_ keeps the
 * two directions from feeding each other. Column widths are refitted on bind, reset and resize.
 * When editing is on, typed text is parsed by field type and written through the component.
 */
#include "workspace/db_grid.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>
#include <QLocale>

#include "platform/dialogs.h"

namespace {

// A null value shows as empty text; 'L' shows as True or False, 'D' through the date's display
// text (empty when asDate gives none), and any other type as its text.
QString display(const tables::FieldDef& f, const tables::Value& v) {
    if (v.isNull()) return {};
    switch (f.type) {
    case 'L': return v.asBool() ? QStringLiteral("True") : QStringLiteral("False");
    case 'D': return QString::fromStdString(v.asDate() ? v.asDate()->display() : std::string());
    default: return QString::fromStdString(v.asText());
    }
}

}  // namespace

void TableModel::bind(TableComponent* component, std::vector<GridColumn> columns) {
    // Drops the link to the previously bound component, so a rebind does not keep reloading from
    // it.
    if (changed_) disconnect(changed_);
    component_ = component;
    columns_ = std::move(columns);
    if (component_) changed_ = connect(component_, &TableComponent::changed, this, &TableModel::reload);
    reload();
}

void TableModel::reload() {
    beginResetModel();
    rows_.clear();
    // rows_ holds record numbers in the cursor's visible order; an absent or closed component
    // leaves it empty, so the grid has zero rows.
    if (component_ && component_->isOpen()) rows_ = component_->cursor().visible();
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(columns_.size()); }

// A linear search; -1 when the record is not among the visible rows.
int TableModel::rowOf(uint32_t recno) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == recno) return static_cast<int>(i);
    return -1;
}

QString TableModel::cellText(int row, int column) const {
    if (!component_ || !component_->isOpen() || row < 0 || row >= rowCount()) return {};
    const tables::Table& t = component_->table();
    const uint32_t r = rows_[static_cast<size_t>(row)];
    // A record number past the table's end, or deleted since the last reload, shows as empty.
    if (r >= t.recordCount() || t.isDeleted(r)) return {};
    const QString& field = columns_[static_cast<size_t>(column)].field;
    int i = t.fieldIndex(field.toStdString());
    if (i >= 0) return display(t.fields()[static_cast<size_t>(i)], t.get(r, i));
    // A column naming no table field is answered by calcFields; it is empty when calcFields is
    // unset or gives nullopt.
    if (component_->calcFields)
        if (auto v = component_->calcFields(t, r, field)) return *v;
    return {};
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return cellText(index.row(), index.column());
    // The row colour is asked only for an existing, undeleted record.
    if (role == Qt::BackgroundRole && rowColour && component_ && component_->isOpen() && index.row() < rowCount()) {
        const tables::Table& t = component_->table();
        const uint32_t r = rows_[static_cast<size_t>(index.row())];
        if (r < t.recordCount() && !t.isDeleted(r))
            if (auto colour = rowColour(t, r)) return *colour;
    }
    if (role == Qt::TextAlignmentRole && component_ && component_->isOpen()) {
        int i = component_->table().fieldIndex(columns_[static_cast<size_t>(index.column())].field.toStdString());
        if (i >= 0) {
            char type = component_->table().fields()[static_cast<size_t>(i)].type;
            // Number fields ('N', 'F') are right-aligned; calculated columns keep the default
            // alignment.
            if (type == 'N' || type == 'F') return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    return {};
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only columns that name a real field become editable, and only while editable_ is set.
    if (editable_ && index.isValid() && component_ && component_->isOpen() &&
        component_->table().fieldIndex(columns_[static_cast<size_t>(index.column())].field.toStdString()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

namespace {

// A typed text as the value of a field: nullopt when the field cannot take it.
std::optional<tables::Value> typedValue(const tables::FieldDef& f, const QString& typed) {
    // Empty trimmed text gives a null value for the N, F, D and L types; the default case stores
    // the typed text untrimmed.
    const QString text = typed.trimmed();
    switch (f.type) {
    case 'N':
    case 'F': {
        if (text.isEmpty()) return tables::Value();
        bool ok = false;
        // The C locale takes '.' as the decimal point: "12.5" parses, "12,5" fails.
        const double d = QLocale::c().toDouble(text, &ok);
        if (!ok) return std::nullopt;
        // With zero decimals, "42" or "42.0" is stored as the integer 42, while "42.5" stays a
        // double.
        if (f.decimals == 0 && d == static_cast<double>(static_cast<long long>(d))) return tables::Value(static_cast<long long>(d));
        return tables::Value(d);
    }
    case 'D': {
        if (text.isEmpty()) return tables::Value();
        auto d = tables::Date::parse(text.toStdString());
        if (!d) return std::nullopt;
        return tables::Value(*d);
    }
    case 'L': {
        const QString t = text.toUpper();
        if (t.isEmpty()) return tables::Value();
        // The text was uppercased, so "t", "true", "i" and "y" are accepted too.
        if (t == "T" || t == "TRUE" || t == "I" || t == "Y") return tables::Value(true);
        if (t == "F" || t == "FALSE" || t == "N") return tables::Value(false);
        return std::nullopt;
    }
    default: return tables::Value(typed.toStdString());
    }
}

}  // namespace

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Rejects roles other than edit, cells that flags marks non-editable, and rows past the end.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || index.row() >= rowCount()) return false;
    const uint32_t r = rows_[static_cast<size_t>(index.row())];
    const std::string field = columns_[static_cast<size_t>(index.column())].field.toStdString();
    try {
        const tables::Table& t = component_->table();
        const tables::FieldDef& f = t.fields()[static_cast<size_t>(t.requireField(field))];
        const std::optional<tables::Value> v = typedValue(f, value.toString());
        // Thrown so that a bad value and any table error share the one catch and its message
        // dialog.
        if (!v) throw tables::TableError("Hibás érték a(z) " + f.name + " mezőben: " + value.toString().toStdString());
        // The component must stand on the record before update; if moveTo fails, false is returned
        // without a dialog.
        if (!component_->moveTo(r)) return false;
        // The record of row r is taken, the one field is set or nulled, and the whole record goes
        // through component_->update.
        tables::Record rec = t.record(r);
        if (v->isNull())
            rec.setNull(field);
        else
            rec.set(field, *v);
        component_->update(rec);
    } catch (const std::exception& e) {
        platform::dialogs::error(nullptr, QString::fromUtf8(e.what()));
        return false;
    }
    // dataChanged is emitted only after a successful update.
    emit dataChanged(index, index);
    return true;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return columns_[static_cast<size_t>(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new TableModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DbGrid::titleClicked);
    // Refits on each reset, because the row texts that size narrow columns may have changed.
    connect(model_, &QAbstractItemModel::modelReset, this, &DbGrid::fitColumns);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { emit rowDoubleClicked(i.row()); });
    // The grid's current row moves the component.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // syncing_ is set while followComponent sets the current index, so that programmatic
        // change does not move the component again.
        if (syncing_ || !current.isValid() || !model_->component() || !model_->component()->isOpen()) return;
        syncing_ = true;
        model_->component()->moveTo(model_->recnoAt(current.row()));
        syncing_ = false;
    });
    // Connected after fitColumns, so after a reload the current row returns to the component's
    // record.
    connect(model_, &QAbstractItemModel::modelReset, this, &DbGrid::followComponent);
}

void DbGrid::setEditable(bool on) {
    model_->setEditable(on);
    // Editing starts by the edit key or any typed key; a double click only emits rowDoubleClicked.
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

void DbGrid::bind(TableComponent* component, std::vector<GridColumn> columns) {
    // Drops the scrolled link to the previously bound component.
    if (scrolled_) disconnect(scrolled_);
    model_->bind(component, columns);
    fitColumns();
    if (component) scrolled_ = connect(component, &TableComponent::scrolled, this, &DbGrid::followComponent);
    followComponent();
}

void DbGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

void DbGrid::fitColumns() {
    const std::vector<GridColumn>& columns = model_->columns();
    // A column is given at least the width its title needs.  What a column
    // may give up when the grid is too narrow is its width beyond its title,
    // and only a wide column (a name, an address) gives anything: a narrow
    // one holds a code, a number, an amount or a date that must stay whole.
    // A narrow column is also as wide as the texts of its first rows need
    // (a tax number, a date), which are of one length in such a column.
    std::vector<int> given(columns.size()), least(columns.size());
    long total = 0, fixed = 0;
    // Only the first kMeasuredRows rows are measured for the narrow columns.
    const int rows = std::min(model_->rowCount(), kMeasuredRows);
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 6;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int title = horizontalHeader()->sectionSizeHint(static_cast<int>(i));
        given[i] = std::max(columns[i].width, title);
        if (columns[i].width <= kNarrowColumn)
            for (int r = 0; r < rows; ++r)
                given[i] = std::max(given[i], fontMetrics().horizontalAdvance(model_->cellText(r, static_cast<int>(i))) + padding);
        // A narrow column keeps its whole given width; a wide one may shrink down to its title's
        // width.
        least[i] = columns[i].width <= kNarrowColumn ? given[i] : title;
        total += given[i];
        fixed += least[i];
    }
    // The room beside the row header, with a vertical scroll bar's width
    // kept free so that its coming and going does not change the fit.
    const int room = width() - 2 * frameWidth() - verticalHeader()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A room of zero or less (a grid not yet laid out) leaves every column at its given width.
    const bool narrow = room > 0 && total > room;
    for (size_t i = 0; i < columns.size(); ++i) {
        int w = given[i];
        // Example: a narrow column given 100 (least 100) and a wide one given 300 (least 60):
        // total 400, fixed 160; in a room of 280 the wide one gets 60 + 240*120/240 = 180 and the
        // narrow one stays at 100, together 280.
        if (narrow && fixed < room)  // the wide columns give up room in proportion to what they can give
            w = least[i] + static_cast<int>(static_cast<long>(given[i] - least[i]) * (room - fixed) / (total - fixed));
        else if (narrow)  // not even the least fits: everything in proportion
            w = std::max(20, static_cast<int>(static_cast<long>(given[i]) * room / total));
        // A width is set only when it differs, so an unchanged fit causes no relayout.
        if (columnWidth(static_cast<int>(i)) != w) setColumnWidth(static_cast<int>(i), w);
    }
}

// The component's current record becomes the grid's current row.
void DbGrid::followComponent() {
    TableComponent* c = model_->component();
    // Nothing is followed during a sync, without a component, or when the component has no current
    // record.
    if (syncing_ || !c || !c->hasRecord()) return;
    int row = model_->rowOf(c->recno());
    if (row < 0) return;
    syncing_ = true;
    // Keeps the current column, or column 0 when there is none.
    setCurrentIndex(model_->index(row, std::max(0, currentIndex().column())));
    syncing_ = false;
}

void searchByPrefix(QWidget* parent, DbGrid* grid, TableComponent& table, const std::string& field,
                    const tables::Value& text) {
    // Repaints are held off while locate moves the component, and are turned back on both after
    // success and before the error dialog.
    grid->setUpdatesEnabled(false);
    try {
        // A case-insensitive prefix match on the one field.
        table.locate({{field, text}}, {.prefix = true, .ignoreCase = true});
    } catch (const std::exception& e) {
        grid->setUpdatesEnabled(true);
        platform::dialogs::error(parent, QString::fromUtf8(e.what()));
        return;
    }
    grid->setUpdatesEnabled(true);
}
