// bookloom-studio: the desktop authoring tool.
#include "studio/shell/studio_app.h"

int main(int argc, char** argv) { return bookloom::studio::RunStudio(argc, argv); }
