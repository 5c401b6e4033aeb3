#pragma once
// The side task bar: groups of actions, each group a header with a list of
// its actions below it, one column down the side of the window. Each list is
// a list box to assistive technology: selecting an item (by mouse, keyboard
// or an accessible action) triggers its action, and the item of the checked
// action is the one selected across all groups.
#include <QList>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QVBoxLayout;

namespace bookloom::studio {

class TSideTaskBar : public QWidget {
  Q_OBJECT
 public:
  explicit TSideTaskBar(QWidget* parent = nullptr);

  // Appends a group and returns its index; its list is named object_name
  // followed by "List".
  int AddGroup(const QString& caption, const QString& object_name);
  // Appends an item for action to group; the item follows the action's
  // text, enabled state and checked state.
  void AddAction(int group, QAction* action);
  void SetGroupCaption(int group, const QString& caption);
  QString GroupCaption(int group) const;
  QListWidget* GroupList(int group) const;

 private:
  struct Group {
    QLabel* header;
    QListWidget* list;
  };
  struct Entry {
    QAction* action;
    QListWidget* list;
    QListWidgetItem* item;
  };
  // Puts every item in line with its action.
  void Sync();
  void FitHeight(QListWidget* list);
  QVBoxLayout* layout_;
  QList<Group> groups_;
  QList<Entry> entries_;
  bool syncing_ = false;
};

}  // namespace bookloom::studio
