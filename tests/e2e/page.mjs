// Speaking to velk's bridge from inside the page, exactly as ui/lib/bridge.ts does: the call goes
// out through window.postMessage as JSON text, the answer comes back through window.__velkReceive.

/**
 * Posts each of `texts` (raw message texts) and resolves with the answers to the ids listed in `expectIds`,
 * parsed, once every one has arrived; extra answers to them that arrive within `settleMs` are kept too, so a
 * call answered twice shows up. Answers to the page's own calls, made meanwhile, are passed on and not kept.
 */
export function postCalls(session, texts, expectIds, settleMs = 300) {
  return session.executeAsync(
    `const [texts, expectIds, settleMs, done] = arguments;
     const answers = [];
     const mine = new Set(expectIds);
     const previous = window.__velkReceive;
     window.__velkReceive = (text) => {
       previous?.(text);
       const answer = JSON.parse(text);
       if (!mine.has(answer.id)) return;
       answers.push(answer);
       const seen = new Set(answers.map((answer) => answer.id));
       if (expectIds.every((id) => seen.has(id))) {
         setTimeout(() => { window.__velkReceive = previous; done(answers); }, settleMs);
         expectIds = [NaN];
       }
     };
     for (const text of texts) window.postMessage({ velk: 'call', text }, '*');`,
    [texts, expectIds, settleMs],
  );
}

let nextId = 1000;

/** One call through the bridge: resolves with `{ok, value}` or `{ok: false, error}`. */
export async function call(session, message) {
  const id = nextId++;
  const [answer] = await postCalls(session, [JSON.stringify({ id, ...message })], [id], 0);
  return answer;
}

/** velk started on the vault `site` by a user past onboarding, its window shown. */
export async function startOnboarded(Session, waitFor, site) {
  const session = await Session.start({
    files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${site}`],
  });
  await waitForReveal(session, waitFor);
  return session;
}

/** Waits until the page has asked to be shown and the reveal has reached it. The reveal comes after a fresh
 * web process has loaded the page and read the preferences through the bridge: on a busy machine that alone
 * takes longer than any one step of a test, so only a window that never shows fails here. */
export async function waitForReveal(session, waitFor) {
  await waitFor(() => session.execute('return document.visibilityState === "visible"'), {
    what: 'the window to be revealed',
    timeout: 60000,
  });
}

/** Opens a note from the file tree, unfolding its folders when the tree shows them folded, and waits until
 * the editor shows it (as lines, or as the properties panel of a note that is all frontmatter). The editor is
 * there, hidden, before any note opens: the wait is for it to be shown. */
export async function openTreeNote(session, waitFor, rel) {
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path]'), { what: 'the file tree' });
  const parts = rel.split('/');
  for (let i = 1; i < parts.length; i++) {
    const folder = parts.slice(0, i).join('/');
    const next = parts.slice(0, i + 1).join('/');
    if (!(await session.find(`[data-path="${next}"]`))) await session.click(`[data-path="${folder}"]`);
    await waitFor(() => session.find(`[data-path="${next}"]`), { what: `the tree row of ${next}` });
  }
  await session.click(`[data-path="${rel}"]`);
  await waitFor(() => session.execute('return !!document.querySelector(".vk-editor-slot:not(.vk-hidden) .cm-editor .cm-content :is(.cm-line, .vk-fm-panel)")'), {
    what: 'the note in the editor',
  });
}

/** Puts the caret at the very end of the note through the editor itself, so it is there before the next key,
 * however busy the machine. */
export function caretToEnd(session) {
  return session.execute(
    'const v = document.querySelector(".cm-content").cmTile.view; v.focus(); v.dispatch({ selection: { anchor: v.state.doc.length } });');
}

/** Opens the Settings screen with its hotkey and shows the section named `label`, clicking it in the rail. */
export async function openSettingsSection(session, waitFor, label, { CONTROL = '\uE009' } = {}) {
  if (!(await session.find('.st-dialog'))) await session.press(',', [CONTROL]);
  await waitFor(() => session.find('.st-dialog'), { what: 'the settings screen' });
  await waitFor(() => session.execute(`
    document.querySelector('[data-e2e-section]')?.removeAttribute('data-e2e-section');
    const item = [...document.querySelectorAll('.st-rail-item')].find((b) => b.textContent.trim() === arguments[0]);
    item?.setAttribute('data-e2e-section', '');
    return !!item;`, [label]), { timeout: 20000, what: `the ${label} section in the rail` });
  await session.click('[data-e2e-section]');
  await waitFor(() => session.execute(
    'return document.querySelector(".st-rail-item[aria-current=page]")?.textContent.trim() === arguments[0]', [label]),
  { what: `the ${label} section` });
}
