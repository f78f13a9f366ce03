#!/usr/bin/env python3
"""Writes a generated Astro site for the project-learning benchmarks.

The notes come from the vault generator (frontmatter, links, tags, images), spread over a number of content
collections under src/content. Beside them: page files under src/pages (for each collection an entry page,
a paginated list and a tag page, the rest static pages in nested folders), UI components under
src/components (".astro" components with a Props interface or destructured props and slots, React
components with a props type), an Astro configuration with i18n, a content configuration and a
tsconfig.json with path aliases. The same seed gives the same site.

    bench/astro/make_site.py --notes 10000 --collections 20 --pages 500 --components 1000 --out /tmp/site
"""

import argparse
import os
import random
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vault"))
import make_vault  # noqa: E402

ENTRY_PAGE = """---
import {{ getCollection, render }} from 'astro:content';
import Layout from '@layouts/Base.astro';

export async function getStaticPaths() {{
  const entries = await getCollection('{collection}', ({{ data }}) => !data.draft);
  return entries.map((entry) => ({{ params: {{ slug: entry.id }}, props: {{ entry }} }}));
}}

const {{ entry }} = Astro.props;
const {{ Content, headings }} = await render(entry);
---
<Layout title={{entry.data.title}} headings={{headings}}>
  <Content />
</Layout>
"""

LIST_PAGE = """---
import {{ getCollection }} from 'astro:content';

export async function getStaticPaths({{ paginate }}) {{
  const entries = await getCollection('{collection}');
  return paginate(entries.sort((a, b) => b.data.pubDate - a.data.pubDate), {{ pageSize: 20 }});
}}

const {{ page }} = Astro.props;
---
<ul>{{page.data.map((entry) => <li><a href={{`/{collection}/${{entry.id}}/`}}>{{entry.data.title}}</a></li>)}}</ul>
"""

TAG_PAGE = """---
import {{ getCollection }} from 'astro:content';

export async function getStaticPaths() {{
  const entries = await getCollection('{collection}');
  const tags = [...new Set(entries.flatMap((entry) => entry.data.tags))];
  return tags.map((tag) => ({{ params: {{ tag }}, props: {{ entries: entries.filter((e) => e.data.tags.includes(tag)) }} }}));
}}

const {{ tag }} = Astro.params;
const {{ entries }} = Astro.props;
---
<h1>{{tag}}</h1>
<ul>{{entries.map((entry) => <li>{{entry.data.title}}</li>)}}</ul>
"""

STATIC_PAGE = """---
import Layout from '@layouts/Base.astro';
import Card from '@components/{component}.astro';

const title = '{title}';
---
<Layout title={{title}}>
  <h1>{{title}}</h1>
  <p>{text}</p>
  <Card title="{title}" />
</Layout>
"""

ASTRO_COMPONENT = """---
interface Props {{
  title: string;
  description?: string;
  tone?: 'plain' | 'accent' | 'muted';
  count?: number;
}}

const {{ title, description = '', tone = 'plain', count = 0 }} = Astro.props;
---
<section class={{`card card-${{tone}}`}}>
  <h2>{{title}}</h2>
  {{description && <p>{{description}}</p>}}
  <span>{{count}}</span>
  <slot />
</section>
<style>
  .card {{ padding: 1rem; border-radius: 0.5rem; }}
  .card-accent {{ background: var(--accent); }}
</style>
"""

DESTRUCTURED_COMPONENT = """---
const {{ label, href = '#', size = 'md', class: className, ...rest }} = Astro.props;
---
<a href={{href}} class:list={{['button', size, className]}} {{...rest}}>{{label}}</a>
"""

REACT_COMPONENT = """import type {{ ReactNode }} from 'react';

export interface {name}Props {{
  label: string;
  active?: boolean;
  onSelect?: (id: string) => void;
  children?: ReactNode;
}}

export default function {name}({{ label, active = false, onSelect, children }}: {name}Props) {{
  return (
    <button className={{active ? 'active' : ''}} onClick={{() => onSelect?.(label)}}>
      {{label}}
      {{children}}
    </button>
  );
}}
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--notes", type=int, default=10000)
    parser.add_argument("--collections", type=int, default=20)
    parser.add_argument("--pages", type=int, default=500)
    parser.add_argument("--components", type=int, default=1000)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    collections = [f"{make_vault.WORDS[i % len(make_vault.WORDS)]}-{i}" for i in range(args.collections)]

    # The notes: the vault generator's, each collection a folder tree of its own.
    make_vault.COLLECTIONS = collections
    content = os.path.join(args.out, "src", "content")
    titles = [f"{make_vault.sentence(rng, 3)[:-1]} {i}" for i in range(args.notes)]
    rel_paths = [os.path.join(make_vault.folder_for(rng, i), f"note-{i}.{'mdx' if i % 10 == 0 else 'md'}")
                 for i in range(args.notes)]
    for i, (title, rel_path) in enumerate(zip(titles, rel_paths)):
        write(os.path.join(content, rel_path),
              make_vault.frontmatter(rng, title, i) + "\n" + make_vault.body(rng, titles, rel_paths))

    pages = os.path.join(args.out, "src", "pages")
    written = 0
    for collection in collections:
        if written + 3 > args.pages:
            break
        write(os.path.join(pages, collection, "[...slug].astro"), ENTRY_PAGE.format(collection=collection))
        write(os.path.join(pages, collection, "page", "[page].astro"), LIST_PAGE.format(collection=collection))
        write(os.path.join(pages, collection, "tags", "[tag].astro"), TAG_PAGE.format(collection=collection))
        written += 3
    for i in range(args.pages - written):
        folder = os.path.join("", *[rng.choice(make_vault.WORDS[:8]) for _ in range(rng.randint(0, 2))])
        write(os.path.join(pages, folder, f"page-{i}.astro"),
              STATIC_PAGE.format(component=f"Card{rng.randrange(max(1, args.components // 2))}",
                                 title=make_vault.sentence(rng, 3)[:-1], text=make_vault.sentence(rng, 20)))

    components = os.path.join(args.out, "src", "components")
    for i in range(args.components):
        folder = ["", "ui", "layout", os.path.join("ui", "forms")][i % 4]
        if i % 2 == 0:
            write(os.path.join(components, folder, f"Card{i // 2}.astro"), ASTRO_COMPONENT.format())
        elif i % 4 == 1:
            write(os.path.join(components, folder, f"link-button-{i}.astro"), DESTRUCTURED_COMPONENT.format())
        else:
            name = f"Toggle{i}"
            write(os.path.join(components, folder, f"{name}.tsx"), REACT_COMPONENT.format(name=name))
    write(os.path.join(args.out, "src", "layouts", "Base.astro"), "---\nconst { title } = Astro.props;\n---\n<slot />\n")

    write(os.path.join(args.out, "astro.config.mjs"),
          "import { defineConfig } from 'astro/config';\nimport mdx from '@astrojs/mdx';\n\nconst LOCALE = 'en';\n\n"
          "export default defineConfig({\n  site: 'https://bench.example',\n  integrations: [mdx()],\n"
          "  i18n: {\n    defaultLocale: LOCALE,\n    locales: ['en', 'de'],\n    routing: { prefixDefaultLocale: false },\n"
          "  },\n});\n")
    write(os.path.join(args.out, "src", "content.config.ts"),
          "import { defineCollection, z } from 'astro:content';\nimport { glob } from 'astro/loaders';\n\n"
          + "".join(f"const c{i} = defineCollection({{ loader: glob({{ pattern: '**/*.{{md,mdx}}', "
                    f"base: './src/content/{name}' }}) }});\n" for i, name in enumerate(collections))
          + "\nexport const collections = {\n" + "".join(f"  '{name}': c{i},\n" for i, name in enumerate(collections))
          + "};\n")
    write(os.path.join(args.out, "src", "config.ts"), "export const siteConfig = { title: 'Bench' };\n")
    write(os.path.join(args.out, "tsconfig.json"),
          '{\n  "compilerOptions": {\n    "baseUrl": ".",\n    "paths": {\n      "@components/*": ["src/components/*"],\n'
          '      "@layouts/*": ["src/layouts/*"]\n    }\n  }\n}\n')
    write(os.path.join(args.out, "package.json"), '{\n  "name": "bench-site",\n  "private": true\n}\n')
    print(f"wrote {args.notes} notes in {len(collections)} collections, {args.pages} pages and "
          f"{args.components} components to {args.out}")


if __name__ == "__main__":
    main()
