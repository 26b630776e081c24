// Checks on the GL state that a drawing path leaves behind, read back from
// the current context.
#ifndef QUELVOR_GL_STATE_H
#define QUELVOR_GL_STATE_H

#include <gtest/gtest.h>

#include "glut_header.h"

// The demo draws each frame from an identity modelview, selected: whatever
// ran before it must leave it so.
inline ::testing::AssertionResult modelviewIsSelectedIdentity()
{
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    if (mode != GL_MODELVIEW) {
        return ::testing::AssertionFailure() << "matrix mode is 0x" << std::hex << mode << ", not GL_MODELVIEW";
    }
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i) {
        if (modelview[i] != (i % 5 == 0 ? 1.0 : 0.0)) {
            return ::testing::AssertionFailure() << "modelview[" << i << "] is " << modelview[i] << ", not identity";
        }
    }
    return ::testing::AssertionSuccess();
}

#endif
