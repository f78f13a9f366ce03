import { describe, expect, it } from 'vitest';
import { inFlight } from './in-flight';

describe('inFlight', () => {
  it('runs at most the limit at once, in the order asked, and passes answers and failures through', async () => {
    const run = inFlight(3);
    let now = 0;
    let most = 0;
    const started: number[] = [];
    const task = (i: number) => async () => {
      started.push(i);
      most = Math.max(most, ++now);
      await new Promise((resolve) => setTimeout(resolve, i % 4));
      now -= 1;
      if (i === 5) throw new Error('five');
      return i * 2;
    };
    const answers = await Promise.allSettled(Array.from({ length: 12 }, (_, i) => run(task(i))));
    expect(most).toBe(3);
    expect(started).toEqual([...Array(12).keys()]);
    expect(answers[4]).toEqual({ status: 'fulfilled', value: 8 });
    expect(answers[5]).toMatchObject({ status: 'rejected', reason: new Error('five') });
    expect(answers.filter((a) => a.status === 'fulfilled')).toHaveLength(11);
  });
});
