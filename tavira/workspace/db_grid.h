// A grid over a table component: the records it lets through, in its order,
// with the columns given; the grid's current row is the component's current
// record, both ways.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

#include "workspace/table_component.h"

struct GridColumn {
    QString title;
    QString field;  // a stored field or a calculated one
    int width = 80;
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void bind(TableComponent* component, std::vector<GridColumn> columns);
    TableComponent* component() const { return component_; }
    const std::vector<GridColumn>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    uint32_t recnoAt(int row) const { return rows_.at(static_cast<size_t>(row)); }
    int rowOf(uint32_t recno) const;
    // The text a cell shows.
    QString cellText(int row, int column) const;

    // Cells of stored fields take what is typed, written through the
    // component; a value the field cannot hold is refused with a message.
    void setEditable(bool on) { editable_ = on; }
    bool editable() const { return editable_; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // The background of a record's cells; nullopt: the grid's own colours.
    std::function<std::optional<QColor>(const tables::Table&, uint32_t)> rowColour;

    void reload();

private:
    TableComponent* component_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<uint32_t> rows_;
    QMetaObject::Connection changed_;
    bool editable_ = false;
};

class DbGrid : public QTableView {
    Q_OBJECT

public:
    explicit DbGrid(QWidget* parent = nullptr);
    // Shows the component's records with these columns (replacing earlier ones).
    void bind(TableComponent* component, std::vector<GridColumn> columns);
    TableModel* tableModel() const { return model_; }
    // Typing in a cell (or F2) edits it; see TableModel::setEditable.
    void setEditable(bool on);

signals:
    void titleClicked(int column);
    void rowDoubleClicked(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followComponent();
    // The columns at their given widths (at least what their titles need),
    // or, when those do not fit the grid's width, the wide columns narrowed
    // in proportion (never below their titles) and the narrow ones
    // (kNarrowColumn pixels or less: codes, numbers, amounts, dates) kept
    // whole and as wide as the texts of the first kMeasuredRows rows need,
    // so every column stays in sight and nothing in it is cut.
    void fitColumns();
    static constexpr int kNarrowColumn = 120;
    static constexpr int kMeasuredRows = 50;
    TableModel* model_;
    QMetaObject::Connection scrolled_;
    bool syncing_ = false;
};

// The search of a grid's screen: table moves to the first record whose field
// begins with text, letter case aside (no match: it stays), while grid waits
// to repaint until the move is done.  A failure is shown over parent.
void searchByPrefix(QWidget* parent, DbGrid* grid, TableComponent& table, const std::string& field,
                    const tables::Value& text);
