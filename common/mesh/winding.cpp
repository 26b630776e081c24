#include "winding.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numeric>

namespace winding {

namespace {

// One face's use of an edge, its ends as welded vertices, lower first.
struct EdgeUse {
    std::uint32_t lo, hi;
    std::uint32_t face;
    std::uint32_t corner; // the edge runs from this corner to the next
    bool forward;         // from lo to hi
};

// A face's neighbour across an edge: whether they run along it the same
// way (and so disagree), and the corner of the face where the edge starts.
struct Neighbour {
    std::uint32_t face;
    std::uint32_t corner;
    bool sameWay;
};

// Vertices at exactly the same position get the same number.
std::vector<std::uint32_t> weld(const std::vector<obj::Vec3>& p)
{
    std::vector<std::uint32_t> order(p.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        if (p[a].x != p[b].x) {
            return p[a].x < p[b].x;
        }
        if (p[a].y != p[b].y) {
            return p[a].y < p[b].y;
        }
        return p[a].z < p[b].z;
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<std::uint32_t> id(p.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        id[order[i]] = (i > 0 && !less(order[i - 1], order[i])) ? id[order[i - 1]] : order[i];
    }
    return id;
}

// The uses in the order of their edges' ends (lo, then hi), and for one
// edge in the order of their faces: a radix sort on lo and hi, 11 bits a
// pass, stable, so that the faces (pushed in order) stay in order.
void sortByEdge(std::vector<EdgeUse>* uses)
{
    std::vector<EdgeUse> other(uses->size());
    std::vector<EdgeUse>* from = uses;
    std::vector<EdgeUse>* to = &other;
    std::uint32_t highest = 0;
    for (const EdgeUse& u : *uses) {
        highest = std::max(highest, u.hi); // hi >= lo
    }
    for (const bool byLo : {false, true}) {
        for (unsigned shift = 0; shift < 32 && (highest >> shift) != 0; shift += 11) {
            std::array<std::size_t, 2049> start{};
            const auto digit = [&](const EdgeUse& u) {
                return ((byLo ? u.lo : u.hi) >> shift) & 2047u;
            };
            for (const EdgeUse& u : *from) {
                ++start[digit(u) + 1];
            }
            for (std::size_t d = 1; d < start.size(); ++d) {
                start[d] += start[d - 1];
            }
            for (const EdgeUse& u : *from) {
                (*to)[start[digit(u)]++] = u;
            }
            std::swap(from, to);
        }
    }
    if (from != uses) {
        *uses = std::move(*from);
    }
}

// The names a finding gives: OBJ's own, unless the naming says otherwise.
struct Names {
    const obj::Model& m;
    const Naming& naming;
    std::string face(std::uint32_t f) const { return naming.face ? naming.face(f) : "face " + std::to_string(f + 1); }
    // Another face named in a finding: with its line, where it has one.
    std::string faceAt(std::uint32_t f) const
    {
        const int line = m.elements[m.faces[f]].line;
        return face(f) + (line > 0 ? " (line " + std::to_string(line) + ")" : "");
    }
    std::string vertex(std::uint32_t v) const
    {
        return naming.vertex ? naming.vertex(v) : "vertex " + std::to_string(v + 1);
    }
    std::string faces(std::uint32_t n) const
    {
        return naming.faceCount ? naming.faceCount(n) : std::to_string(n) + (n == 1 ? " face" : " faces");
    }
};

} // namespace

std::uint32_t Analysis::oneSided() const
{
    return static_cast<std::uint32_t>(
        std::count_if(parts.begin(), parts.end(), [](const Part& p) { return !p.orientable; }));
}

Analysis analyse(const obj::Model& m, const Naming& naming)
{
    const Names names{m, naming};
    const auto faceCount = static_cast<std::uint32_t>(m.faces.size());
    const std::vector<std::uint32_t> id = weld(m.positions);
    const auto corner = [&](std::uint32_t face, std::uint32_t i) {
        const obj::Element& e = m.elements[m.faces[face]];
        return m.corners[e.first + i % e.count];
    };
    const auto count = [&](std::uint32_t face) {
        return m.elements[m.faces[face]].count;
    };

    // Every edge of every face, but for the edge of no length from a corner
    // to itself given again; a face left with fewer than three corners, with
    // a corner it comes back to, or with no area, has none.
    std::vector<EdgeUse> uses;
    uses.reserve(m.corners.size());
    std::vector<bool> open(faceCount, false); // has an edge that no other face uses
    std::vector<std::uint32_t> welded;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint32_t n = count(f);
        const auto first = static_cast<std::uint32_t>(uses.size());
        welded.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = id[corner(f, i)], b = id[corner(f, i + 1)];
            if (a != b) {
                uses.push_back({std::min(a, b), std::max(a, b), f, i, a < b});
                welded.push_back(a);
            }
        }
        std::sort(welded.begin(), welded.end());
        if (welded.size() < 3 || std::adjacent_find(welded.begin(), welded.end()) != welded.end() ||
            (f < m.noArea.size() && m.noArea[f])) {
            uses.resize(first);
            open[f] = true;
        }
    }
    sortByEdge(&uses);

    // Neighbours across the edges that exactly two faces use, as lists per
    // face (counted first, then filled).
    Analysis out;
    obj::Findings warnings;
    std::vector<std::uint32_t> start(faceCount + 1, 0);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < uses.size();) {
        std::size_t j = i + 1;
        while (j < uses.size() && uses[j].lo == uses[i].lo && uses[j].hi == uses[i].hi) {
            ++j;
        }
        if (j - i == 2 && uses[i].face != uses[i + 1].face) {
            pairs.emplace_back(i, i + 1);
            ++start[uses[i].face + 1];
            ++start[uses[i + 1].face + 1];
        } else if (std::all_of(uses.begin() + static_cast<std::ptrdiff_t>(i),
                               uses.begin() + static_cast<std::ptrdiff_t>(j),
                               [&](const EdgeUse& u) { return u.face == uses[i].face; })) {
            // An edge of one face alone: the surface ends there.
            open[uses[i].face] = true;
        } else {
            // An edge of three faces or more (non-manifold) joins none of
            // them, but the surface goes on across it: no part ends there.
            ++out.nonManifoldEdges;
            const EdgeUse& u = uses[i];
            std::string faces;
            for (std::size_t k = i; k < j && k < i + 4; ++k) {
                faces +=
                    (k == i ? "" : ", ") + (naming.face ? names.face(uses[k].face) : std::to_string(uses[k].face + 1));
            }
            faces += j - i > 4 ? ", ..." : "";
            warnings.add("non-manifold edge", m.elements[m.faces[u.face]].line, false,
                         "the edge from " + names.vertex(corner(u.face, u.corner)) + " to " +
                             names.vertex(corner(u.face, u.corner + 1)) + " is used by " +
                             names.faces(static_cast<std::uint32_t>(j - i)) + " (" + faces +
                             "): it joins none of them");
        }
        i = j;
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<Neighbour> neighbours(start.back());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (const auto& [a, b] : pairs) {
        const EdgeUse& u = uses[a];
        const EdgeUse& v = uses[b];
        const bool same = u.forward == v.forward;
        if (same) {
            out.seams.push_back({u.face, u.corner});
        }
        neighbours[fill[u.face]++] = {v.face, u.corner, same};
        neighbours[fill[v.face]++] = {u.face, v.corner, same};
    }

    // Parts, each wound from its first face: `flip` says whether a face
    // must be turned to agree with that first face.
    std::vector<std::uint8_t> flip(faceCount, 0);
    out.partOfFace.assign(faceCount, UINT32_MAX);
    std::vector<std::uint32_t> queue;
    std::vector<std::uint32_t> members;
    members.reserve(faceCount);
    std::vector<std::uint32_t> partStart; // where each part's faces begin in `members`
    // The first pair found that cannot agree, for each part.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> conflict;
    for (std::uint32_t seed = 0; seed < faceCount; ++seed) {
        if (out.partOfFace[seed] != UINT32_MAX) {
            continue;
        }
        const auto p = static_cast<std::uint32_t>(out.parts.size());
        Part part;
        part.firstFace = seed;
        part.closed = true;
        partStart.push_back(static_cast<std::uint32_t>(members.size()));
        conflict.emplace_back(UINT32_MAX, UINT32_MAX);
        out.partOfFace[seed] = p;
        queue.assign(1, seed);
        while (!queue.empty()) {
            const std::uint32_t f = queue.back();
            queue.pop_back();
            members.push_back(f);
            ++part.faces;
            part.closed = part.closed && !open[f];
            for (std::uint32_t k = start[f]; k < start[f + 1]; ++k) {
                const Neighbour& n = neighbours[k];
                const std::uint8_t wanted = flip[f] ^ (n.sameWay ? 1 : 0);
                if (out.partOfFace[n.face] == UINT32_MAX) {
                    out.partOfFace[n.face] = p;
                    flip[n.face] = wanted;
                    queue.push_back(n.face);
                } else if (flip[n.face] != wanted && part.orientable) {
                    part.orientable = false;
                    conflict.back() = {f, n.face};
                }
            }
        }
        out.parts.push_back(part);
    }
    partStart.push_back(static_cast<std::uint32_t>(members.size()));

    // Which of each part's two windings to keep.
    out.turn.assign(faceCount, false);
    for (std::uint32_t p = 0; p < out.parts.size(); ++p) {
        Part& part = out.parts[p];
        if (!part.orientable) {
            continue;
        }
        const auto* first = members.data() + partStart[p];
        const auto* last = members.data() + partStart[p + 1];
        const auto flipped =
            static_cast<std::uint32_t>(std::count_if(first, last, [&](std::uint32_t f) { return flip[f] != 0; }));
        bool turnFlipped = true; // keep the first face's winding
        if (part.closed) {
            // The volume enclosed (six times it), from each face's fan of
            // triangles, as the first face's winding has it; measured from
            // one of its corners.
            const obj::Vec3& o = m.positions[corner(part.firstFace, 0)];
            double volume = 0, magnitude = 0, terms = 0;
            for (const std::uint32_t* f = first; f != last; ++f) {
                double v = 0;
                const auto at = [&](std::uint32_t i) {
                    const obj::Vec3& q = m.positions[corner(*f, i)];
                    return obj::Vec3{q.x - o.x, q.y - o.y, q.z - o.z};
                };
                const obj::Vec3 a = at(0);
                for (std::uint32_t i = 1; i + 1 < count(*f); ++i) {
                    const obj::Vec3 b = at(i), c = at(i + 1);
                    v += a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x);
                    magnitude += std::abs(a.x) * (std::abs(b.y * c.z) + std::abs(b.z * c.y)) +
                                 std::abs(a.y) * (std::abs(b.z * c.x) + std::abs(b.x * c.z)) +
                                 std::abs(a.z) * (std::abs(b.x * c.y) + std::abs(b.y * c.x));
                    terms += 1;
                }
                volume += flip[*f] ? -v : v;
            }
            // Zero but for rounding: a sheet lying on itself, open after
            // all. The bound is the arithmetic's own (each product and sum
            // rounds by at most one part in 2^53 of what it adds up), so it
            // holds at any scale and any shape, however long and thin: past
            // it, the volume's sign is the true one.
            if (!(std::abs(volume) > (terms + 8) * DBL_EPSILON * magnitude)) {
                part.closed = false;
            } else {
                turnFlipped = volume > 0;
            }
        }
        if (!part.closed) {
            turnFlipped = flipped <= part.faces - flipped;
        }
        for (const std::uint32_t* f = first; f != last; ++f) {
            if ((flip[*f] != 0) == turnFlipped) {
                out.turn[*f] = true;
                ++part.turned;
            }
        }
        part.inwardAsAWhole = part.closed && part.turned == part.faces;
        out.toTurn += part.turned;
    }

    // One finding for each face to turn, naming a neighbour and the edge
    // they share: one that stays as it is and runs along the edge the same
    // way, if there is one; else one turned with it.
    for (std::uint32_t p = 0; p < out.parts.size(); ++p) {
        const Part& part = out.parts[p];
        const int firstLine = m.elements[m.faces[part.firstFace]].line;
        const std::string partName = "part " + std::to_string(p + 1) + " (" + names.faces(part.faces) + ", from " +
                                     names.face(part.firstFace) + ")";
        if (!part.orientable) {
            const auto [a, b] = conflict[p];
            out.findings.push_back(
                {firstLine, true,
                 partName + " cannot be wound consistently: it is one-sided, like a Moebius strip (" + names.faceAt(a) +
                     " and " + names.faceAt(b) +
                     " disagree whichever way the faces between them are turned); nothing in it is turned"});
            out.findingPart.resize(out.findings.size() - 1, Analysis::noFace);
            out.findingPart.push_back(p);
            continue;
        }
        if (part.inwardAsAWhole) {
            out.findings.push_back({firstLine, true,
                                    partName +
                                        " is closed and wound inward as a whole: every face's front side "
                                        "faces in; all " +
                                        std::to_string(part.faces) + " are turned"});
            out.findingPart.resize(out.findings.size() - 1, Analysis::noFace);
            out.findingPart.push_back(p);
        }
    }
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        if (!out.turn[f] || out.parts[out.partOfFace[f]].inwardAsAWhole) {
            continue;
        }
        const Neighbour* kept = nullptr;
        const Neighbour* along = nullptr;
        for (std::uint32_t k = start[f]; k < start[f + 1]; ++k) {
            const Neighbour& n = neighbours[k];
            if (!out.turn[n.face] && n.sameWay && !kept) {
                kept = &n;
            } else if (out.turn[n.face] && !n.sameWay && !along) {
                along = &n;
            }
        }
        const Neighbour* named = kept ? kept : along;
        std::string text = names.face(f) + " is wound against its neighbours";
        if (named) {
            const std::string edge = "the edge from " + names.vertex(corner(f, named->corner)) + " to " +
                                     names.vertex(corner(f, named->corner + 1));
            text += kept
                        ? ": it runs along " + edge + " the same way as " + names.faceAt(named->face)
                        : ": it agrees with " + names.faceAt(named->face) + " across " + edge + ", which is turned too";
        }
        out.findings.push_back({m.elements[m.faces[f]].line, true, std::move(text)});
        out.findingFace.resize(out.findings.size() - 1, Analysis::noFace);
        out.findingFace.push_back(f);
    }
    for (obj::Diagnostic& d : warnings.take()) {
        out.findings.push_back(std::move(d));
    }
    out.findingFace.resize(out.findings.size(), Analysis::noFace);
    out.findingPart.resize(out.findings.size(), Analysis::noFace);
    return out;
}

std::string summary(const obj::Model& m, const Analysis& a)
{
    const auto plural = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = plural(m.faces.size(), "face", "faces") + ", " + plural(a.parts.size(), "part", "parts");
    if (a.parts.size() <= 10) {
        std::string closed, open;
        for (std::size_t p = 0; p < a.parts.size(); ++p) {
            std::string& list = a.parts[p].closed ? closed : open;
            list += (list.empty() ? "" : ", ") + std::to_string(p + 1);
        }
        const auto listed = [&](const std::string& list, const char* what) {
            if (a.parts.size() == 1) {
                return list.empty() ? std::string() : std::string(what);
            }
            return list.empty() ? std::string() : std::string(what) + ": " + list;
        };
        const std::string c = listed(closed, "closed"), o = listed(open, "open");
        text += " (" + c + (c.empty() || o.empty() ? "" : "; ") + o + ")";
    } else {
        const auto closed = static_cast<std::size_t>(
            std::count_if(a.parts.begin(), a.parts.end(), [](const Part& p) { return p.closed; }));
        text += " (" + std::to_string(closed) + " closed, " + std::to_string(a.parts.size() - closed) + " open)";
    }
    if (a.oneSided() > 0) {
        text += ", " + plural(a.oneSided(), "part", "parts") + " one-sided";
    }
    text += a.toTurn == 0 ? ", no face to turn" : ", " + plural(a.toTurn, "face", "faces") + " to turn";
    return text;
}

std::string turned(std::string_view text, const obj::Model& m, const std::vector<bool>& turn)
{
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t done = 0;
    std::vector<std::string_view> words, lineWords;
    for (std::size_t f = 0; f < m.faces.size() && f < turn.size(); ++f) {
        if (!turn[f]) {
            continue;
        }
        const obj::Element& e = m.elements[m.faces[f]];
        out.append(text.substr(done, e.begin - done));
        // Each line of the statement, without the `\` that continues it
        // (the last continues only when nothing followed it in the file).
        // The lines are looked for in the statement and its ending alone,
        // not in the whole rest of the file, every time.
        const std::string_view upToItsEnding = text.substr(0, e.end + 2);
        const auto eachLine = [&](const auto& visit) {
            obj::Lines lines(upToItsEnding, e.begin);
            for (obj::Line l; lines.next(&l);) {
                const std::string_view line = text.substr(l.begin, l.contentEnd - l.begin);
                const bool more = obj::continues(line, l);
                visit(l, more ? line.substr(0, line.size() - 1) : line, more);
                if (l.contentEnd >= e.end) {
                    break;
                }
            }
        };
        words.clear();
        eachLine([&](const obj::Line&, std::string_view line, bool) {
            obj::splitWords(line, &lineWords);
            words.insert(words.end(), lineWords.begin(), lineWords.end());
        });
        // Written back on as many lines, each with as many words and its
        // ending, so that the lines after it keep their numbers. Only the
        // last line can hold a comment: a comment ends a statement.
        const auto n = static_cast<std::uint32_t>(words.size() - 1);
        std::uint32_t w = 0;
        eachLine([&](const obj::Line& l, std::string_view line, bool more) {
            obj::splitWords(line, &lineWords);
            for (std::size_t j = 0; j < lineWords.size(); ++j, ++w) {
                if (w == 0) {
                    out += 'f';
                } else {
                    out += ' ';
                    out.append(words[1 + turnedCorner(w - 1, n)]);
                }
            }
            if (more) {
                out.append(lineWords.empty() ? "\\" : " \\");
                out.append(l.contentEnd < e.end ? text.substr(l.contentEnd, l.next - l.contentEnd)
                                                : std::string_view());
            } else if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
                out += ' ';
                out.append(line.substr(hash));
            }
        });
        done = e.end;
    }
    out.append(text.substr(done));
    return out;
}

} // namespace winding
