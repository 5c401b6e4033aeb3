#pragma once
// The side task bar: groups of actions, each group a header with its action
// buttons below it, one column down the side of the window.
#include <QList>
#include <QWidget>

class QAction;
class QLabel;
class QVBoxLayout;

namespace bookloom::studio {

class TSideTaskBar : public QWidget {
  Q_OBJECT
 public:
  explicit TSideTaskBar(QWidget* parent = nullptr);

  // Appends a group and returns its index.
  int AddGroup(const QString& caption, const QString& object_name);
  // Appends a button for action to group; the button follows the action's
  // text, enabled state and checked state.
  void AddAction(int group, QAction* action);
  void SetGroupCaption(int group, const QString& caption);
  QString GroupCaption(int group) const;

 private:
  struct Group {
    QLabel* header;
    QVBoxLayout* items;
  };
  QVBoxLayout* layout_;
  QList<Group> groups_;
};

}  // namespace bookloom::studio
