#pragma once
// The small windows of the Contents page: the node properties dialog, the
// node image picker and the wait window shown while contents are built
// from folders.
#include <QDialog>
#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace bookloom::studio {

class TLumEditButton;
class TLumFlatButton;

// "Property": a node's caption and the file or address it opens.
class TFrmProp : public QDialog {
  Q_OBJECT
 public:
  // The filter of the file dialog behind the browse button.
  static constexpr char kOpenFilter[] =
      "Web page(*.htm;*.html)|*.htm;*.html|Text(*.txt)|*.txt|"
      "Image(*.gif;*.jpg;*.jpeg;*.bmp;*.ico)|*.gif;*.jpg;*.jpeg;*.bmp;*.ico|All files(*.*)|*.*";

  explicit TFrmProp(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  TLumEditButton* btnEdit1;
  TLumFlatButton* LumFlatButton1;  // OK, enabled while Edit1 is not empty
  TLumFlatButton* LumFlatButton2;  // Cancel

  // The browse button: a file chosen in OpenDialog3 replaces the text.
  void btnEdit1BrowseClick();
};

// The node image picker: eight buttons with the node images, their tags the
// image indexes, and "Include sub nodes". It closes when it loses the focus
// or when an image is chosen.
class TFrmPop : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmPop(QWidget* parent = nullptr);

  // The buttons in tag order: top row 0 to 3, bottom row 4 to 7.
  QList<TLumFlatButton*> Buttons;
  QCheckBox* ChkBox1;

  // Shows the picker with its top-left corner at global_pos.
  void Popup(const QPoint& global_pos);

 signals:
  void imageChosen(int image, bool include_sub_nodes);
};

// The wait window: borderless, above every other window, centred on the
// screen, with one line asking the user to wait.
class TFrmWait : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 283;
  static constexpr int kHeight = 54;
  // The text as it is stored: GB2312 (code page 936) bytes.
  static constexpr char kWaitText[] =
      "\xC7\xEB\xC9\xD4\xBA\xF3\xA3\xAC\xD5\xFD\xD4\xDA\xB4\xA6\xC0\xED...";
  static constexpr int kWaitTextCodePage = 936;

  explicit TFrmWait(QWidget* parent = nullptr);

  QLabel* Panel1;

  // Centres the window on the screen, shows it and paints it at once.
  void ShowNow();
};

}  // namespace bookloom::studio
