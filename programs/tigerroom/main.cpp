/*
 * Passes tigerroom::Main to forms::runprogram, whose result becomes the exit status.
 */
#include "programs/tigerroom/tigerroom.h"

#include "platform/forms/forms.h"

int main() {
    return forms::runprogram("tigerroom", tigerroom::Main);
}
