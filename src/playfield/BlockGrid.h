#pragma once

#include "playfield/Cell.h"
#include "playfield/Piece.h"
#include "playfield/asset_file.h"
#include "playfield/bind_texture.h"

#include <ClanLib/gl.h>
#include <ClanLib/sound.h>
#include <GL/gl.h>

constexpr int well_rows = 30;
constexpr int well_columns = 40;

// Grey of the floor and the walls.
constexpr float wall_grey = 0.3f;

// The well: 30 rows by 40 columns, row 0 the floor, columns 0 and 39 the walls, no ceiling.
// Landed pieces stay as terrain; the falling piece is held both as `piece` and as the
// cell_falling cells, and the cells are the master copy.
class BlockGrid {
  public:
    bool topped_out;                     // a new piece had no room: the game is over
    float fall_timer;                    // seconds until the piece falls one row
    Piece piece;                         // the falling piece
    Cell cells[well_rows][well_columns]; // [row][column]
    CL_OpenGLSurface block_tex;          // front, left and right faces of a block
    CL_OpenGLSurface block_bottom_tex;   // bottom faces
    CL_OpenGLSurface block_top_tex;      // top faces
    CL_SoundBuffer thud;                 // a piece lands

    // A fresh well with its first random piece. Throws CL_Error when a file can't be loaded.
    BlockGrid()
        : piece(), block_tex(load_texture("Textures/BlockTex.png")),
          block_bottom_tex(load_texture("Textures/BlockTexBot.png")),
          block_top_tex(load_texture("Textures/BlockTexTop.png")),
          thud(load_sound("Sounds/Thud.wav")) {
        for (int row = 0; row < well_rows; ++row)
            for (int column = 0; column < well_columns; ++column)
                if (row == 0 || column == 0 || column == well_columns - 1)
                    cells[row][column] = Cell{cell_solid, wall_grey, wall_grey, wall_grey};
        fall_timer = 0;
        topped_out = false;
        stamp_piece();
    }

    static bool inside(int column, int row) {
        return column >= 0 && column < well_columns && row >= 0 && row < well_rows;
    }

    // Beyond the side walls is solid at any height, below the floor is solid,
    // above the top row is open air (the wall columns included).
    bool is_solid(int column, int row) const {
        if (static_cast<unsigned>(column) > static_cast<unsigned>(well_columns - 1) || row < 0)
            return true;
        if (row > well_rows - 1) return false;
        return cells[row][column].kind != cell_empty;
    }

    // Whether any cell from the box's lower-left to its upper-right corner, both truncated
    // toward zero and both inclusive, is solid. Edges on a cell border test the cell beyond.
    bool box_touches_solid(float x, float y, float w, float h) const {
        const int c0 = static_cast<int>(x), c1 = static_cast<int>(x + w);
        const int r0 = static_cast<int>(y), r1 = static_cast<int>(y + h);
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
                if (is_solid(column, row)) return true;
        return false;
    }

    // Writes the piece into the cells in its colour; parts outside the grid are skipped.
    void stamp_piece() {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (piece.shape[i][j] && inside(piece.x + j, piece.y + i))
                    cells[piece.y + i][piece.x + j] = Cell{cell_falling, piece.r, piece.g, piece.b};
    }

    // Takes the piece out of the cells and reads its shape back from them, so a cell the
    // flame has burnt leaves the piece for good.
    void lift_piece() {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const int column = piece.x + j, row = piece.y + i;
                const bool filled = inside(column, row) && cells[row][column].kind == cell_falling;
                if (filled) cells[row][column].kind = cell_empty;
                piece.shape[i][j] = filled;
            }
    }

    // Whether p, at its own place, overlaps anything solid. Call with the piece lifted.
    bool piece_collides(const Piece& p) const {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (p.shape[i][j] && is_solid(p.x + j, p.y + i)) return true;
        return false;
    }

    // Draws every non-empty cell as a tinted cube, front face at z = 0, back at z = -1.
    // Expects the camera set with one unit per cell; leaves texturing off.
    void draw() const {
        glEnable(GL_TEXTURE_2D);
        for (int row = 0; row < well_rows; ++row)
            for (int column = 0; column < well_columns; ++column) {
                const Cell& cell = cells[row][column];
                if (cell.kind == cell_empty) continue;
                draw_cube(column, row, cell);
            }
        glDisable(GL_TEXTURE_2D);
    }

  private:
    void draw_cube(int column, int row, const Cell& cell) const {
        const float c = static_cast<float>(column), r = static_cast<float>(row);
        bind_texture(block_tex);
        glBegin(GL_QUADS);
        glColor3f(cell.r, cell.g, cell.b);
        // front
        glTexCoord2f(0, 1), glVertex2f(c, r);
        glTexCoord2f(1, 1), glVertex2f(c + 1, r);
        glTexCoord2f(1, 0), glVertex2f(c + 1, r + 1);
        glTexCoord2f(0, 0), glVertex2f(c, r + 1);
        // left
        glTexCoord2f(0, 1), glVertex3f(c, r, 0);
        glTexCoord2f(1, 1), glVertex3f(c, r, -1);
        glTexCoord2f(1, 0), glVertex3f(c, r + 1, -1);
        glTexCoord2f(0, 0), glVertex3f(c, r + 1, 0);
        // right
        glTexCoord2f(0, 1), glVertex3f(c + 1, r, 0);
        glTexCoord2f(1, 1), glVertex3f(c + 1, r, -1);
        glTexCoord2f(1, 0), glVertex3f(c + 1, r + 1, -1);
        glTexCoord2f(0, 0), glVertex3f(c + 1, r + 1, 0);
        glEnd();

        bind_texture(block_bottom_tex);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1), glVertex3f(c, r, 0);
        glTexCoord2f(1, 1), glVertex3f(c + 1, r, 0);
        glTexCoord2f(1, 0), glVertex3f(c + 1, r, -1);
        glTexCoord2f(0, 0), glVertex3f(c, r, -1);
        glEnd();

        bind_texture(block_top_tex);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1), glVertex3f(c, r + 1, 0);
        glTexCoord2f(1, 1), glVertex3f(c + 1, r + 1, 0);
        glTexCoord2f(1, 0), glVertex3f(c + 1, r + 1, -1);
        glTexCoord2f(0, 0), glVertex3f(c, r + 1, -1);
        glEnd();
    }
};
