#include "ui/matrix_app.h"

int main(int argc, char **argv) {
    CMatrixApp app(argc, argv);
    app.InitInstance();
    return 0;
}
