#!/usr/bin/env python3
"""Writes a generated vault for the vault benchmarks: N notes with frontmatter, links, tags and images.

Notes sit in nested folders (up to three levels, a collection and two folders below it), each with a YAML block of
the kinds real sites use (text, dates, booleans, numbers, tag lists, a nested banner object), a body of
paragraphs with wikilinks, Markdown links to other notes, inline images and headings. A few small PNG
files sit in an images folder. The same seed gives the same vault.

    bench/vault/make_vault.py --notes 10000 --out /tmp/velk-bench-vault [--seed 1]
"""

import argparse
import os
import random
import shutil

WORDS = ("astro vault note garden river stone light paper window signal orbit harbor lantern field "
         "forest cloud ember quiet rapid silver copper meadow canyon island summit valley echo prism "
         "thread cipher marble velvet crystal").split()
TAGS = ["astro", "notes", "design", "travel", "code", "books", "music", "photo", "draft-ideas", "research",
        "recipes", "garden", "history", "science", "film"]
COLLECTIONS = ["blog", "docs", "projects", "journal", "reference"]
# A valid 1x1 PNG, so the images are real files a viewer could open.
PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082")


def sentence(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count)).capitalize() + "."


def folder_for(rng, index):
    collection = COLLECTIONS[index % len(COLLECTIONS)]
    # About one folder per ten notes, as in real sites, up to three levels deep.
    depth = rng.randint(0, 2)
    parts = [collection] + [f"{rng.choice(WORDS[:6])}-{rng.randint(1, 3)}" for _ in range(depth)]
    return os.path.join(*parts)


def frontmatter(rng, title, index):
    tags = rng.sample(TAGS, rng.randint(1, 4))
    lines = [
        "---",
        f"title: {title}",
        f"description: {sentence(rng, rng.randint(6, 14))}",
        f"pubDate: 20{rng.randint(18, 25)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
        f"draft: {'true' if rng.random() < 0.2 else 'false'}",
        f"order: {index}",
        f"rating: {rng.randint(0, 50) / 10}",
        "tags:",
        *[f"  - {tag}" for tag in tags],
        "banner:",
        f"  src: ../images/image-{rng.randint(0, 49)}.png",
        f"  alt: {sentence(rng, 4)}",
    ]
    if rng.random() < 0.3:
        lines.append(f"authors: [{rng.choice(WORDS)}, {rng.choice(WORDS)}]")
    lines.append("---")
    return "\n".join(lines) + "\n"


def body(rng, titles, rel_paths):
    parts = []
    for _ in range(rng.randint(3, 12)):
        kind = rng.random()
        if kind < 0.15:
            parts.append(f"## {sentence(rng, 3)[:-1]}")
        elif kind < 0.25:
            parts.append(f"![{rng.choice(WORDS)}](/images/image-{rng.randint(0, 49)}.png)")
        else:
            words = [rng.choice(WORDS) for _ in range(rng.randint(30, 90))]
            words.insert(rng.randrange(len(words)), f"[[{rng.choice(titles)}]]")
            words.insert(rng.randrange(len(words)), f"[{rng.choice(WORDS)}](/{rng.choice(rel_paths)})")
            words.append(f"#{rng.choice(TAGS)}")
            parts.append(" ".join(words).capitalize() + ".")
    return "\n\n".join(parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--notes", type=int, default=10000)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    os.makedirs(os.path.join(args.out, "images"))
    for i in range(50):
        with open(os.path.join(args.out, "images", f"image-{i}.png"), "wb") as out:
            out.write(PNG)

    titles = [f"{sentence(rng, 3)[:-1]} {i}" for i in range(args.notes)]
    rel_paths = [os.path.join(folder_for(rng, i), f"note-{i}.md") for i in range(args.notes)]
    for i, (title, rel_path) in enumerate(zip(titles, rel_paths)):
        path = os.path.join(args.out, rel_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(frontmatter(rng, title, i) + "\n" + body(rng, titles, rel_paths))
    print(f"wrote {args.notes} notes to {args.out}")


if __name__ == "__main__":
    main()
