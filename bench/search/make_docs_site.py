#!/usr/bin/env python3
"""Writes a generated documentation site's content folder for the search benchmarks: about 2,600 notes and
18 MB of text, shaped like a framework's multilingual documentation.

Notes sit under one folder per language (English first and largest, then eight translations whose prose is
in their own scripts: accented Latin, Cyrillic, Japanese, Chinese, Korean), in guide, reference, recipe and
tutorial sections nested up to three levels. Each has a frontmatter block (title, description, i18nReady,
sidebar order, tags), then headings, paragraphs that name the framework's API (getStaticPaths,
defineConfig, Astro.props ...), lists, tables, asides, links and fenced code blocks of configuration files,
components and pages. Note sizes spread like real pages: most a few kilobytes, a few long references.
The same seed gives the same site.

With `--languages` above nine, further translations (Italian, Polish, Ukrainian, Traditional Chinese,
Arabic) follow with small shares; the shares of the chosen languages are scaled to the whole.

    bench/search/make_docs_site.py --out /tmp/velk-docs [--notes 2600] [--megabytes 18] [--seed 1] [--languages 9]
"""

import argparse
import os
import random
import shutil

LANGUAGES = [  # code, share of the notes, words of the prose
    ("en", 0.34, None),
    ("fr", 0.10, "le la les une des pour avec dans votre projet page fichier composant site contenu "
                 "données route configuration générer créer utiliser exemple également intégration déployer "
                 "rendu serveur statique dynamique paramètre propriété réglage mise à jour été où ça"),
    ("de", 0.09, "der die das ein eine für mit in deine dein Projekt Seite Datei Komponente Inhalt Daten "
                 "Route Konfiguration erstellen verwenden Beispiel auch Integration bereitstellen Server "
                 "statisch dynamisch Parameter Eigenschaft über für größer Änderung müssen"),
    ("es", 0.08, "el la los las un una para con en tu proyecto página archivo componente sitio contenido "
                 "datos ruta configuración generar crear usar ejemplo también integración desplegar "
                 "servidor estático dinámico parámetro propiedad más año"),
    ("pt-br", 0.07, "o a os as um uma para com em seu projeto página arquivo componente site conteúdo "
                    "dados rota configuração gerar criar usar exemplo também integração implantar servidor "
                    "estático dinâmico parâmetro propriedade não são"),
    ("ru", 0.07, "это для с в ваш проект страница файл компонент сайт контент данные маршрут "
                 "конфигурация создать использовать пример также интеграция развернуть сервер "
                 "статический динамический параметр свойство"),
    ("ja", 0.09, "これは プロジェクト ページ ファイル コンポーネント サイト コンテンツ データ ルート 設定 "
                 "生成 作成 使用 例 また インテグレーション デプロイ サーバー 静的 動的 パラメータ "
                 "プロパティ を に は が で です ます"),
    ("zh-cn", 0.09, "这是 项目 页面 文件 组件 站点 内容 数据 路由 配置 生成 创建 使用 示例 "
                    "集成 部署 服务器 静态 动态 参数 属性 的 在 和 你 可以"),
    ("ko", 0.07, "이것은 프로젝트 페이지 파일 컴포넌트 사이트 콘텐츠 데이터 라우트 구성 생성 만들기 "
                 "사용 예제 또한 통합 배포 서버 정적 동적 매개변수 속성 을 를 에 는 합니다"),
]

MORE_LANGUAGES = [
    ("it", 0.05, "il la le un una per con in tuo progetto pagina file componente sito contenuto dati "
                 "percorso configurazione generare creare usare esempio anche integrazione distribuire "
                 "server statico dinamico parametro proprietà più città"),
    ("pl", 0.04, "to dla z w twój projekt strona plik komponent witryna treść dane trasa konfiguracja "
                 "generować tworzyć używać przykład także integracja wdrożyć serwer statyczny dynamiczny "
                 "parametr właściwość się żeby"),
    ("uk", 0.04, "це для з у ваш проєкт сторінка файл компонент сайт вміст дані маршрут конфігурація "
                 "створити використовувати приклад також інтеграція розгорнути сервер статичний "
                 "динамічний параметр властивість"),
    ("zh-tw", 0.04, "這是 專案 頁面 檔案 元件 網站 內容 資料 路由 設定 產生 建立 使用 範例 整合 部署 "
                    "伺服器 靜態 動態 參數 屬性 的 在 和 你 可以"),
    ("ar", 0.03, "هذا لـ مع في مشروعك صفحة ملف مكون موقع محتوى بيانات مسار إعداد إنشاء استخدام مثال "
                 "أيضا تكامل نشر خادم ثابت ديناميكي معامل خاصية"),
]

ENGLISH = ("the a an to of and in for with your you this that it is can use when which each from by on as "
           "page pages project file files component components site content collection collections data "
           "route routes build server static dynamic render rendering configuration config option options "
           "integration integrations deploy adapter example import export default function value values "
           "property props parameter params returns return type types schema entry entries image images "
           "style styles script scripts island islands client directive framework markdown frontmatter "
           "layout layouts slot slots environment variable variables request response endpoint middleware "
           "redirect prefetch view transitions output mode hybrid prerender cache dev preview command "
           "package manager install update guide reference recipe tutorial learn more about see also "
           "note tip caution important first then next before after also only every all some any other "
           "new create generate define add remove change set get read write load fetch").split()

API = ["getStaticPaths()", "`getStaticPaths()`", "defineConfig()", "`defineConfig`", "Astro.props", "`Astro.params`",
       "getCollection()", "`getEntry()`", "defineCollection", "`astro:content`", "Astro.url", "Astro.redirect()",
       "`Astro.cookies`", "import.meta.env", "`client:load`", "client:visible", "`astro.config.mjs`",
       "`src/pages/`", "`output: 'server'`", "paginate()", "`render()`", "Astro.glob()", "`<Image />`",
       "`set:html`", "`class:list`", "defineMiddleware()", "`context.locals`", "`getImage()`"]

TAGS = ["routing", "configuration", "content", "images", "deploy", "integrations", "styling", "data", "i18n",
        "middleware", "server", "migration", "components", "testing", "cms"]

SECTIONS = {
    "guides": ["routing", "content-collections", "images", "styling", "integrations", "deploy", "cms",
               "backend", "migrate-to-astro", "internationalization", "server-side-rendering"],
    "reference": ["api", "configuration", "directives", "errors", "cli", "modules", "adapter-api"],
    "recipes": ["dynamic-pages", "rss", "i18n", "forms", "sharing-state", "tailwind", "images"],
    "tutorial": ["0-introduction", "1-setup", "2-pages", "3-components", "4-layouts", "5-astro-api", "6-islands"],
}

CODE = [
    ("js", """// astro.config.mjs
import {{ defineConfig }} from 'astro/config';
import {integration} from '@astrojs/{integration}';

export default defineConfig({{
  site: 'https://{host}.dev',
  output: '{output}',
  integrations: [{integration}()],
}});"""),
    ("astro", """---
// src/pages/{section}/[slug].astro
export async function getStaticPaths() {{
  return [
    {{ params: {{ slug: '{word1}' }} }},
    {{ params: {{ slug: '{word2}' }} }},
  ];
}}

const {{ slug }} = Astro.params;
---
<h1>{{slug}}</h1>"""),
    ("astro", """---
import {{ getCollection }} from 'astro:content';

export async function getStaticPaths() {{
  const entries = await getCollection('{section}');
  return entries.map((entry) => ({{
    params: {{ slug: entry.id }}, props: {{ entry }},
  }}));
}}

const {{ entry }} = Astro.props;
const {{ Content }} = await entry.render();
---
<Content />"""),
    ("ts", """// src/content.config.ts
import {{ defineCollection, z }} from 'astro:content';
import {{ glob }} from 'astro/loaders';

const {section} = defineCollection({{
  loader: glob({{ pattern: '**/*.md', base: './src/data/{section}' }}),
  schema: z.object({{
    title: z.string(),
    pubDate: z.coerce.date(),
    {word1}: z.boolean().default(false),
  }}),
}});

export const collections = {{ {section} }};"""),
    ("astro", """---
// src/components/{Component}.astro
interface Props {{
  title: string;
  {word1}?: boolean;
}}

const {{ title, {word1} = false }} = Astro.props;
---
<section class:list={{['{word2}', {{ {word1} }}]}}>
  <h2>{{title}}</h2>
  <slot />
</section>

<style>
  section {{ padding: 1rem; border-radius: 0.5rem; }}
</style>"""),
    ("sh", """npm create astro@latest -- --template {word1}
cd {word2}
npx astro add {integration}
npm run dev"""),
    ("ts", """// src/middleware.ts
import {{ defineMiddleware }} from 'astro:middleware';

export const onRequest = defineMiddleware(async (context, next) => {{
  context.locals.{word1} = '{word2}';
  const response = await next();
  return response;
}});"""),
    ("mjs", """import {{ defineConfig }} from 'astro/config';

// https://astro.build/config
export default defineConfig({{
  i18n: {{
    defaultLocale: 'en',
    locales: ['en', 'fr', '{lang}'],
  }},
  image: {{ domains: ['{host}.com'] }},
}});"""),
    ("tsx", """// src/components/{Component}.tsx
import {{ useState }} from 'preact/hooks';

export default function {Component}({{ {word1} }}: {{ {word1}: string }}) {{
  const [count, setCount] = useState(0);
  return <button onClick={{() => setCount(count + 1)}}>{{{word1}}} {{count}}</button>;
}}"""),
    ("json", """{{
  "name": "{word1}-{word2}",
  "type": "module",
  "scripts": {{ "dev": "astro dev", "build": "astro build", "preview": "astro preview" }},
  "dependencies": {{ "astro": "^5.{minor}.0", "@astrojs/{integration}": "^4.0.0" }}
}}"""),
]

# Topics whose pages keep coming back to one part of the API, with the code examples (indices into CODE)
# they show.
FOCUS = {
    "configuration": ["`defineConfig()`", "defineConfig", "`astro.config.mjs`"],
    "routing": ["`getStaticPaths()`", "getStaticPaths", "`Astro.params`"],
    "dynamic-pages": ["`getStaticPaths()`", "paginate()"],
    "integrations": ["`defineConfig`", "`astro add`"],
}
FOCUS_CODE = {"configuration": [0, 7], "routing": [1, 2], "dynamic-pages": [1, 2], "integrations": [0, 5]}

INTEGRATIONS = ["mdx", "react", "preact", "svelte", "vue", "tailwind", "sitemap", "node", "vercel", "netlify",
                "cloudflare", "partytown", "markdoc", "solid-js", "alpinejs"]


class Writer:
    def __init__(self, rng, lang, words):
        self.rng = rng
        self.lang = lang
        self.words = words or ENGLISH
        self.joiner = "" if lang in ("ja", "zh-cn", "zh-tw") else " "
        self.focus = None

    def start_note(self, topic):
        """Pages about configuration or routing show their API far more often than the rest."""
        self.focus = topic if topic in FOCUS else None

    def words_of(self, n):
        return self.joiner.join(self.rng.choice(self.words) for _ in range(n))

    def sentence(self):
        rng = self.rng
        parts = [self.words_of(rng.randint(4, 14))]
        if rng.random() < (0.3 if self.focus else 0.06):
            parts.append(rng.choice(FOCUS[self.focus]) if self.focus and rng.random() < 0.5 else rng.choice(API))
            parts.append(self.words_of(rng.randint(3, 10)))
        if rng.random() < 0.12:
            parts.append(f"[{self.words_of(2)}](/{self.lang}/{rng.choice(list(SECTIONS))}/{rng.choice(ENGLISH)}/)")
        text = " ".join(parts)
        end = "。" if self.lang in ("ja", "zh-cn", "zh-tw") else "."
        return text[:1].upper() + text[1:] + end

    def paragraph(self):
        return (self.joiner or " ").join(self.sentence() for _ in range(self.rng.randint(2, 6)))

    def code(self, section):
        rng = self.rng
        lang, template = CODE[rng.choice(FOCUS_CODE[self.focus])] if self.focus and rng.random() < 0.7 else rng.choice(CODE)
        component = "".join(w.capitalize() for w in rng.sample(ENGLISH[20:120], 2))
        body = template.format(
            integration=rng.choice(INTEGRATIONS), host=rng.choice(ENGLISH[20:120]), output=rng.choice(["static", "server"]),
            section=section.replace("-", "_"), word1=rng.choice(ENGLISH[20:120]), word2=rng.choice(ENGLISH[20:120]),
            Component=component, lang=self.lang, minor=rng.randint(0, 9))
        title = f' title="{rng.choice(["src/pages/index.astro", "astro.config.mjs", "package.json"])}"' if rng.random() < 0.4 else ""
        return f"```{lang}{title}\n{body}\n```"

    def table(self):
        rng = self.rng
        rows = ["| Option | Type | Default |", "| --- | --- | --- |"]
        for _ in range(rng.randint(2, 8)):
            rows.append(f"| `{rng.choice(ENGLISH[20:120])}` | `{rng.choice(['string', 'boolean', 'number', 'URL'])}` | {self.words_of(3)} |")
        return "\n".join(rows)

    def block(self, section):
        kind = self.rng.random()
        if kind < 0.14:
            return f"## {self.words_of(self.rng.randint(2, 5)).capitalize()}"
        if kind < 0.20:
            return f"### {self.words_of(self.rng.randint(2, 4)).capitalize()}"
        if kind < (0.36 if self.focus else 0.24):
            return self.code(section)
        if kind < 0.44:
            return "\n".join(f"- {self.sentence()}" for _ in range(self.rng.randint(2, 6)))
        if kind < 0.48:
            return self.table()
        if kind < 0.52:
            return f":::{self.rng.choice(['note', 'tip', 'caution'])}\n{self.paragraph()}\n:::"
        return self.paragraph()


def frontmatter(rng, writer, title, order):
    lines = ["---", f"title: {title}", f"description: {writer.sentence()}", f"i18nReady: {'true' if rng.random() < 0.7 else 'false'}"]
    if rng.random() < 0.5:
        lines += ["sidebar:", f"  order: {order}", f"  label: {writer.words_of(2)}"]
    if rng.random() < 0.6:
        lines.append(f"tags: [{', '.join(rng.sample(TAGS, rng.randint(1, 3)))}]")
    lines.append("---")
    return "\n".join(lines) + "\n"


def note_size(rng, average):
    # Most pages are short, a few references are long: a log-normal spread around the average.
    return max(600, int(rng.lognormvariate(0, 0.8) * average * 0.69))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--notes", type=int, default=2600)
    parser.add_argument("--megabytes", type=float, default=18)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--languages", type=int, default=len(LANGUAGES),
                        choices=range(1, len(LANGUAGES) + len(MORE_LANGUAGES) + 1), metavar="N")
    args = parser.parse_args()
    languages = (LANGUAGES + MORE_LANGUAGES)[: args.languages]
    shares = sum(share for _, share, _ in languages)

    rng = random.Random(args.seed)
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    average = args.megabytes * 1024 * 1024 / args.notes
    written = 0
    total = 0
    for code, share, vocabulary in languages:
        count = round(args.notes * share / shares) if code != languages[-1][0] else args.notes - written
        writer = Writer(rng, code, vocabulary.split() if vocabulary else None)
        for i in range(count):
            section = rng.choice(list(SECTIONS))
            topic = rng.choice(SECTIONS[section])
            folder = [code, section, topic][: rng.randint(2, 3)]
            ext = "mdx" if rng.random() < 0.8 else "md"
            path = os.path.join(args.out, *folder, f"{topic}-{i}.{ext}")
            writer.start_note(topic)
            title = writer.words_of(rng.randint(2, 5)).capitalize()
            text = frontmatter(rng, writer, title, i % 40) + "\n"
            if ext == "mdx" and rng.random() < 0.5:
                text += "import { Tabs, TabItem } from '@astrojs/starlight/components';\n\n"
            target = note_size(rng, average)
            while len(text.encode("utf-8")) < target:
                text += writer.block(topic) + "\n\n"
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
            total += len(text.encode("utf-8"))
        written += count
    print(f"wrote {written} notes, {total / 1024 / 1024:.1f} MiB, to {args.out}")


if __name__ == "__main__":
    main()
