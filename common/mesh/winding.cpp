#include "winding.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numeric>

#include "place_key.h"

namespace winding {

namespace {

// A face's neighbour across an edge: whether they run along it the same
// way (and so disagree), and the corner of the face where the edge starts.
struct Neighbour {
    std::uint32_t face;
    std::uint32_t corner : 31;
    std::uint32_t sameWay : 1;
};

// Vertices at exactly the same position (0 and -0 alike) get the same
// number, the first of them's, found through a table of the places (keyed
// as place_key.h says).
std::vector<std::uint32_t> weld(const std::vector<obj::Vec3>& p)
{
    const auto bits = [](double d) {
        std::uint64_t b = 0;
        d += 0.0; // -0 as 0
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    std::size_t capacity = 16;
    while (capacity < 2 * p.size()) {
        capacity *= 2; // at most half full
    }
    const std::uint64_t seed = placekey::fresh();
    constexpr std::uint32_t empty = UINT32_MAX;
    std::vector<std::uint32_t> table(capacity, empty);
    std::vector<std::uint32_t> id(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        const std::uint64_t h =
            placekey::mix(placekey::mix(placekey::mix(seed ^ bits(p[i].x)) ^ bits(p[i].y)) ^ bits(p[i].z));
        std::size_t slot = static_cast<std::size_t>(h) & (capacity - 1);
        const auto same = [&](std::uint32_t j) {
            return p[j].x == p[i].x && p[j].y == p[i].y && p[j].z == p[i].z;
        };
        while (table[slot] != empty && !same(table[slot])) {
            slot = (slot + 1) & (capacity - 1);
        }
        if (table[slot] == empty) {
            table[slot] = static_cast<std::uint32_t>(i);
        }
        id[i] = table[slot];
    }
    return id;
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
        return m.corners[e.first + (i < e.count ? i : i % e.count)];
    };
    const auto count = [&](std::uint32_t face) {
        return m.elements[m.faces[face]].count;
    };

    // Every edge of every face, but for the edge of no length from a corner
    // to itself given again; a face left with fewer than three corners, with
    // a corner it comes back to, or with no area, has none. The uses are
    // filed under their edges' lower ends (counted first, then filled), in
    // the order of their faces.
    std::vector<bool> open(faceCount, false); // has an edge that no other face uses
    std::vector<bool> joins(faceCount, false);
    std::vector<std::uint32_t> welded;
    std::vector<std::uint32_t> filed(m.positions.size() + 1, 0);
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint32_t n = count(f);
        welded.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = id[corner(f, i)], b = id[corner(f, i + 1)];
            if (a != b) {
                welded.push_back(a);
            }
        }
        std::sort(welded.begin(), welded.end());
        if (welded.size() < 3 || std::adjacent_find(welded.begin(), welded.end()) != welded.end() ||
            (f < m.noArea.size() && m.noArea[f])) {
            open[f] = true;
        } else {
            joins[f] = true;
        }
    }
    // Each edge of a face that joins others: its lower welded end, and
    // whether it runs from there.
    const auto eachUse = [&](const auto& visit) {
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            for (std::uint32_t i = 0, n = joins[f] ? count(f) : 0; i < n; ++i) {
                const std::uint32_t a = id[corner(f, i)], b = id[corner(f, i + 1)];
                if (a != b) {
                    visit(f, i, std::min(a, b), a < b);
                }
            }
        }
    };
    eachUse([&](std::uint32_t, std::uint32_t, std::uint32_t lo, bool) { ++filed[lo + 1]; });
    std::partial_sum(filed.begin(), filed.end(), filed.begin());
    // Each use as its face and which way it runs, in 4 bytes (faces and
    // corners < 2^30). A face of many corners would take as many steps to
    // find each of its edges again: its uses keep their corners beside
    // them, and are filed by their place there.
    constexpr std::uint32_t manyCorners = 8, besideBit = 2;
    struct Beside {
        std::uint32_t face, corner;
    };
    std::vector<Beside> beside;
    std::vector<std::uint32_t> uses(filed.back());
    {
        std::vector<std::uint32_t> next(filed.begin(), filed.end() - 1);
        eachUse([&](std::uint32_t f, std::uint32_t i, std::uint32_t lo, bool forward) {
            std::uint32_t use = f << 2;
            if (count(f) > manyCorners) {
                use = static_cast<std::uint32_t>(beside.size()) << 2 | besideBit;
                beside.push_back({f, i});
            }
            uses[next[lo]++] = use | (forward ? 1u : 0u);
        });
    }
    // A use's face's corner where its edge starts, and the edge's other
    // end. In a face that joins others each welded vertex is one run of
    // corners (a corner given again right after itself is one corner): an
    // edge from lo leaves that run's last corner, one to it ends at its
    // first.
    struct Edge {
        std::uint32_t hi, face, corner;
        bool forward;
    };
    const auto edgeOf = [&](std::uint32_t use, std::uint32_t lo) {
        const bool forward = (use & 1) != 0;
        if ((use & besideBit) != 0) {
            const Beside& b = beside[use >> 2];
            return Edge{id[corner(b.face, forward ? b.corner + 1 : b.corner)], b.face, b.corner, forward};
        }
        const std::uint32_t f = use >> 2, n = count(f);
        for (std::uint32_t i = 0;; ++i) {
            const std::uint32_t here = id[corner(f, i)], after = id[corner(f, i + 1)];
            if (i + 1 == n || (forward ? here == lo && after != lo : here != lo && after == lo)) {
                return Edge{forward ? after : here, f, i, forward};
            }
        }
    };

    // Each corner's neighbour across the edge that starts there, where
    // exactly two faces use that edge: the face beyond, with whether the
    // two run along it the same way (and so disagree) in the top bit. The
    // edges in the order of their welded ends (lower, then higher), and
    // the uses of one in the order of their faces.
    Analysis out;
    obj::Findings warnings;
    constexpr std::uint32_t alone = UINT32_MAX, sameWayBit = 0x80000000u; // (faces < 2^31)
    std::vector<std::uint32_t> across(m.corners.size(), alone);
    const auto firstCorner = [&](std::uint32_t face) {
        return m.elements[m.faces[face]].first;
    };
    std::vector<Edge> edges;
    for (std::uint32_t lo = 0; lo + 1 < filed.size(); ++lo) {
        edges.clear();
        for (std::uint32_t k = filed[lo]; k < filed[lo + 1]; ++k) {
            edges.push_back(edgeOf(uses[k], lo));
        }
        // (Filed in the order of their faces: a stable sort keeps it.)
        const auto byHi = [](const Edge& x, const Edge& y) {
            return x.hi < y.hi;
        };
        if (edges.size() <= 16) {
            for (std::size_t i = 1; i < edges.size(); ++i) {
                const Edge e = edges[i];
                std::size_t j = i;
                for (; j > 0 && byHi(e, edges[j - 1]); --j) {
                    edges[j] = edges[j - 1];
                }
                edges[j] = e;
            }
        } else {
            std::stable_sort(edges.begin(), edges.end(), byHi);
        }
        for (std::size_t i = 0; i < edges.size();) {
            std::size_t j = i + 1;
            while (j < edges.size() && edges[j].hi == edges[i].hi) {
                ++j;
            }
            const Edge& u = edges[i];
            if (j - i == 2 && u.face != edges[i + 1].face) {
                const Edge& v = edges[i + 1];
                const bool same = u.forward == v.forward;
                if (same) {
                    out.seams.push_back({u.face, u.corner});
                }
                across[firstCorner(u.face) + u.corner] = v.face | (same ? sameWayBit : 0);
                across[firstCorner(v.face) + v.corner] = u.face | (same ? sameWayBit : 0);
            } else if (std::all_of(edges.begin() + static_cast<std::ptrdiff_t>(i),
                                   edges.begin() + static_cast<std::ptrdiff_t>(j),
                                   [&](const Edge& w) { return w.face == u.face; })) {
                // An edge of one face alone: the surface ends there.
                open[u.face] = true;
            } else {
                // An edge of three faces or more (non-manifold) joins none
                // of them, but the surface goes on across it: no part ends
                // there.
                ++out.nonManifoldEdges;
                std::string faces;
                for (std::size_t k = i; k < j && k < i + 4; ++k) {
                    faces += (k == i ? "" : ", ") +
                             (naming.face ? names.face(edges[k].face) : std::to_string(edges[k].face + 1));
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
    }
    std::vector<std::uint32_t>().swap(uses);
    std::vector<Beside>().swap(beside);
    std::vector<std::uint32_t>().swap(filed);
    std::vector<Edge>().swap(edges);

    // A face's neighbours in the order of their edges' welded ends (lower,
    // then higher), the order in which every finding and every walk below
    // meets them.
    std::vector<std::pair<std::uint64_t, Neighbour>> keyed;
    const auto neighboursOf = [&](std::uint32_t f, std::vector<Neighbour>* list) {
        keyed.clear();
        const std::uint32_t first = firstCorner(f);
        for (std::uint32_t i = 0, n = count(f); i < n; ++i) {
            const std::uint32_t beyond = across[first + i];
            if (beyond != alone) {
                const std::uint32_t a = id[corner(f, i)], b = id[corner(f, i + 1)];
                const std::uint64_t key = std::uint64_t{std::min(a, b)} << 32 | std::max(a, b);
                keyed.emplace_back(key, Neighbour{beyond & ~sameWayBit, i, (beyond & sameWayBit) != 0});
            }
        }
        // (A face uses an edge once: no two keys are the same.)
        std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        list->clear();
        for (const auto& k : keyed) {
            list->push_back(k.second);
        }
    };
    std::vector<Neighbour> near;

    // Parts, each wound from its first face: `flip` says whether a face
    // must be turned to agree with that first face.
    std::vector<std::uint8_t> flip(faceCount, 0);
    out.partOfFace.assign(faceCount, UINT32_MAX);
    std::vector<std::uint32_t> queue;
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
        conflict.emplace_back(UINT32_MAX, UINT32_MAX);
        out.partOfFace[seed] = p;
        queue.assign(1, seed);
        while (!queue.empty()) {
            const std::uint32_t f = queue.back();
            queue.pop_back();
            ++part.faces;
            part.closed = part.closed && !open[f];
            neighboursOf(f, &near);
            for (const Neighbour& n : near) {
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

    // Which of each part's two windings to keep. Each closed part's volume
    // enclosed (six times it), from each face's fan of triangles, as the
    // part's first face's winding has it, measured from one of that face's
    // corners; and how many of each part's faces disagree with its first.
    // Summed face by face in the file's order, which reads the model in
    // the order it is held.
    struct Sums {
        double volume = 0, magnitude = 0, terms = 0;
        std::uint32_t flipped = 0;
    };
    std::vector<Sums> sums(out.parts.size());
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint32_t p = out.partOfFace[f];
        const Part& part = out.parts[p];
        Sums& sum = sums[p];
        sum.flipped += flip[f];
        if (!part.closed || !part.orientable) {
            continue;
        }
        const obj::Vec3& o = m.positions[corner(part.firstFace, 0)];
        double v = 0;
        const auto at = [&](std::uint32_t i) {
            const obj::Vec3& q = m.positions[corner(f, i)];
            return obj::Vec3{q.x - o.x, q.y - o.y, q.z - o.z};
        };
        const obj::Vec3 a = at(0);
        for (std::uint32_t i = 1; i + 1 < count(f); ++i) {
            const obj::Vec3 b = at(i), c = at(i + 1);
            v += a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x);
            sum.magnitude += std::abs(a.x) * (std::abs(b.y * c.z) + std::abs(b.z * c.y)) +
                             std::abs(a.y) * (std::abs(b.z * c.x) + std::abs(b.x * c.z)) +
                             std::abs(a.z) * (std::abs(b.x * c.y) + std::abs(b.y * c.x));
            sum.terms += 1;
        }
        sum.volume += flip[f] ? -v : v;
    }
    std::vector<std::uint8_t> turnFlipped(out.parts.size(), 0);
    for (std::uint32_t p = 0; p < out.parts.size(); ++p) {
        Part& part = out.parts[p];
        const Sums& sum = sums[p];
        turnFlipped[p] = 1; // keep the first face's winding
        if (part.closed && part.orientable) {
            // Zero but for rounding: a sheet lying on itself, open after
            // all. The bound is the arithmetic's own (each product and sum
            // rounds by at most one part in 2^53 of what it adds up), so it
            // holds at any scale, any shape however long and thin, and
            // any order of the faces: past it, the volume's sign is the
            // true one.
            if (!(std::abs(sum.volume) > (sum.terms + 8) * DBL_EPSILON * sum.magnitude)) {
                part.closed = false;
            } else {
                turnFlipped[p] = sum.volume > 0;
            }
        }
        if (!part.closed) {
            turnFlipped[p] = sum.flipped <= part.faces - sum.flipped;
        }
    }
    out.turn.assign(faceCount, false);
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint32_t p = out.partOfFace[f];
        Part& part = out.parts[p];
        if (part.orientable && (flip[f] != 0) == (turnFlipped[p] != 0)) {
            out.turn[f] = true;
            ++part.turned;
        }
    }
    for (Part& part : out.parts) {
        part.inwardAsAWhole = part.orientable && part.closed && part.turned == part.faces;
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
        neighboursOf(f, &near);
        for (const Neighbour& n : near) {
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

std::string summary(const obj::Model& m, const Analysis& a, const Naming& naming)
{
    const auto plural = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const auto faces = [&](std::size_t n) {
        return naming.faceCount ? naming.faceCount(static_cast<std::uint32_t>(n)) : plural(n, "face", "faces");
    };
    std::string text = faces(m.faces.size()) + ", " + plural(a.parts.size(), "part", "parts");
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
    if (a.toTurn == 0) {
        const std::string one = faces(1); // "1 facet": "no facet to turn"
        text += ", no" + one.substr(one.find(' ')) + " to turn";
    } else {
        text += ", " + faces(a.toTurn) + " to turn";
    }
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
