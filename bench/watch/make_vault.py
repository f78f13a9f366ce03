#!/usr/bin/env python3
"""Writes a generated vault for the watcher benchmark: NOTES notes spread over FOLDERS folders (a tenth
of them top-level sections, the rest topics inside them), each note with frontmatter, tags, links to
neighbours and, in every folder, one small image. Standard library only; the same seed gives the same
vault."""

import argparse
import base64
import os
import random

# A 1x1 transparent PNG.
PIXEL = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=")

WORDS = ("astro vault draft note garden river stone lantern harbour meadow signal orbit copper "
         "window thread paper summit valley ember quiet").split()


def folders(count):
    sections = max(1, count // 10)
    paths = [f"section-{s:03d}" for s in range(sections)]
    for t in range(count - sections):
        paths.append(f"section-{t % sections:03d}/topic-{t:04d}")
    return paths


def note_text(rng, index, title, neighbours):
    tags = ", ".join(rng.sample(WORDS, 3))
    links = " ".join(f"[[{n}]]" for n in neighbours)
    body = " ".join(rng.choice(WORDS) for _ in range(120))
    return (f"---\ntitle: {title}\npubDate: 2024-01-{index % 28 + 1:02d}\ntags: [{tags}]\n"
            f"heroImage: ./image.png\n---\n\n# {title}\n\n{body}\n\nSee also {links}.\n\n![pixel](./image.png)\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out")
    parser.add_argument("--notes", type=int, default=10000)
    parser.add_argument("--folders", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    paths = folders(args.folders)
    for folder in paths:
        os.makedirs(os.path.join(args.out, folder), exist_ok=True)
        with open(os.path.join(args.out, folder, "image.png"), "wb") as image:
            image.write(PIXEL)
    for i in range(args.notes):
        folder = paths[i % len(paths)]
        title = f"note-{i:05d}"
        neighbours = [f"note-{(i + k) % args.notes:05d}" for k in (1, 7, 31)]
        with open(os.path.join(args.out, folder, title + ".md"), "w", encoding="utf-8") as note:
            note.write(note_text(rng, i, title, neighbours))
    print(f"{args.notes} notes in {len(paths)} folders under {args.out}")


if __name__ == "__main__":
    main()
